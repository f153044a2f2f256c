#pragma once

#include <Preferences/PSSpecifier.h>
#include <Preferences/PSTableCell.h>
#include <UIKit/UIViewController.h>

#include <string>
#include <vector>

// A pane of rows built from a specifier list in its bundle. The base class reads and writes
// each row's value in the row's defaults domain, with the row's default when the key is
// absent, and posts the row's Darwin notification after every change. Its table shows each row
// with the value read when the table was last drawn: as the pane comes into view, and at each
// reload.
class PSListController : public UIViewController {
  public:
    // The body of the controller's -init: runs once the controller is made (its bundle path and
    // parent set), before it is shown. The static init… factories keep that name for
    // themselves.
    virtual void initInstance() {}
    // The rows; the base class asks for them whenever it needs them.
    virtual Ref<NSArray> specifiers();
    // Drops the rows, builds them afresh through specifiers and draws the table again, reading
    // every value anew.
    void reloadSpecifiers();
    // Draws the table.
    void viewWillAppear(bool animated) override;
    // The row's cell as the table last drew it; nothing for a row the table does not show.
    Ref<PSTableCell> cachedCellForSpecifier(const PSSpecifier& specifier) const;

    Ref<NSArray> loadSpecifiersFromPlistNameTarget(const std::string& name,
                                                   const Ref<NSObject>& target);

    id readPreferenceValue(const PSSpecifier& specifier) const;
    void setPreferenceValueSpecifier(id value, const PSSpecifier& specifier);
    // A button row's action: the controller's method of the selector its specifier gives, looked
    // up in the runtime's method table of the controller's class; false when it has none.
    bool performActionForSpecifier(const std::string& action, PSSpecifier* specifier);

    const std::string& bundlePath() const { return bundlePath_; }
    void setBundlePath(std::string path) { bundlePath_ = std::move(path); }

  protected:
    Ref<NSArray> _specifiers;

  private:
    void drawTable();

    std::string bundlePath_;
    std::vector<Ref<PSTableCell>> cells_;
};
