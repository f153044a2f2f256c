#pragma once

#include <UIKit/UIImage.h>
#include <UIKit/UIView.h>

#include <functional>
#include <vector>

enum UIButtonType : long { UIButtonTypeCustom = 0 };
enum UIControlState : unsigned long { UIControlStateNormal = 0 };
enum UIControlEvents : unsigned long { UIControlEventTouchUpInside = 0x40 };

// A button: targets for control events, kept weakly as UIKit keeps them, and a background image.
class UIButton final : public UIView {
  public:
    static Ref<UIButton> buttonWithType(UIButtonType type);

    template <typename Target>
    void addTargetActionForControlEvents(const Ref<Target>& target, void (Target::*action)(),
                                         unsigned long events) {
        std::weak_ptr<Target> weak = target;
        targets_.push_back({events, [weak, action] {
                                if (auto alive = weak.lock())
                                    ((*alive).*action)();
                            }});
    }
    // Sends the actions of every target registered for one of the events.
    void sendActionsForControlEvents(unsigned long events);

    void setBackgroundImageForState(Ref<UIImage> image, UIControlState state);
    const Ref<UIImage>& backgroundImage() const { return backgroundImage_; }
    UIButtonType buttonType() const { return type_; }

    explicit UIButton(UIButtonType type) : type_(type) {}

  private:
    struct Target {
        unsigned long events;
        std::function<void()> action;
    };
    UIButtonType type_;
    std::vector<Target> targets_;
    Ref<UIImage> backgroundImage_;
};
