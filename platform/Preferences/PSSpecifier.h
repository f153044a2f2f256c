#pragma once

#include <Foundation/NSArray.h>
#include <Foundation/NSDictionary.h>

#include <string>
#include <vector>

enum PSCellType : long {
    PSGroupCell,
    PSSwitchCell,
    PSSliderCell,
    PSLinkListCell, // a list of choices, "validTitles" and "validValues"
    PSButtonCell,
    PSLinkCell, // a link to a child pane, here the list of installed applications
    PSStaticTextCell,
};

// One row of a pane, as the specifier list describes it: a label, a cell kind and properties
// (key, default, defaults domain, PostNotification, choices, action, ...).
class PSSpecifier final : public NSObject {
  public:
    PSSpecifier(std::string name, PSCellType cell, Ref<NSMutableDictionary> properties)
        : name_(std::move(name)), cell_(cell), properties_(std::move(properties)) {}

    const std::string& name() const { return name_; }
    PSCellType cellType() const { return cell_; }
    // The "id" property, or the label when there is none.
    std::string identifier() const;
    id propertyForKey(std::string_view key) const { return properties_->objectForKey(key); }
    void setPropertyForKey(id value, std::string key) {
        properties_->setObjectForKey(std::move(value), std::move(key));
    }
    // A string property, or empty.
    std::string stringProperty(std::string_view key) const;

    // The rows of the pane a link cell leads to, made on first demand.
    const std::vector<Ref<PSSpecifier>>& childSpecifiers() const { return children_; }
    void setChildSpecifiers(std::vector<Ref<PSSpecifier>> children) {
        children_ = std::move(children);
    }

    // The object whose action a button row runs, kept weakly.
    Ref<NSObject> target() const { return target_.lock(); }
    void setTarget(const Ref<NSObject>& target) { target_ = target; }

  private:
    std::weak_ptr<NSObject> target_;
    std::string name_;
    PSCellType cell_;
    Ref<NSMutableDictionary> properties_;
    std::vector<Ref<PSSpecifier>> children_;
};
