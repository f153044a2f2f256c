#pragma once

#include <Preferences/PSSpecifier.h>

// One row as the pane's table shows it: the specifier it was drawn from and the value it shows,
// read when the table was drawn or set by the user's hand on the row since. A change made
// elsewhere shows only once the table is drawn again.
class PSTableCell final : public NSObject {
  public:
    explicit PSTableCell(Ref<PSSpecifier> specifier) : specifier_(std::move(specifier)) {}

    const Ref<PSSpecifier>& specifier() const { return specifier_; }
    const id& value() const { return value_; }
    void setValue(id value) { value_ = std::move(value); }

  private:
    Ref<PSSpecifier> specifier_;
    id value_;
};
