#pragma once

#include <TouchSurface/CustomWindow.h>
#include <TouchSurface/TouchView.h>

namespace halvio {

// The one holder of the current overlay window and touch view, so that showing, hiding and the
// touch handlers all reach the same two objects. Each showing replaces both.
class Singleton final : public NSObject {
  public:
    Singleton();
    static Ref<Singleton> sharedManager();
    // Drops the shared holder; the next sharedManager builds a new one.
    static void terminate();

    const Ref<CustomWindow>& cw() const { return cw_; }
    void setCw(Ref<CustomWindow> window) { cw_ = std::move(window); }
    const Ref<TouchView>& uv() const { return uv_; }
    void setUv(Ref<TouchView> view) { uv_ = std::move(view); }

  private:
    Ref<CustomWindow> cw_;
    Ref<TouchView> uv_;
};

} // namespace halvio
