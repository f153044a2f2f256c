#pragma once

#include <script/LineError.h>

#include <Preferences/PSListController.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace sim {

// The pane's rows as shown: label, identifier, key, cell kind and the value its table shows,
// with the choices of a choice row and the rows a link leads to.
nlohmann::json paneRows(PSListController& pane);
// Every name a row answers to (key, identifier, label), the linked rows' too.
std::vector<std::string> paneRowNames(PSListController& pane);
// A row by key, identifier or label, the linked rows included; nothing when none matches.
PSSpecifier* findPaneRow(PSListController& pane, const std::string& name);
// The value a row stores for what the user gives it: on or off for a switch, a number for a
// slider (kept within its range), a title or value for a choice; an error otherwise.
LineResult<id> valueForRow(const PSSpecifier& row, const std::string& text);
// A shared item as the state shows it: a string's text, a URL's address.
nlohmann::json describeItem(const id& item);

} // namespace sim
