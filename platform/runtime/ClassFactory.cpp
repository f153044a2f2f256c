/*
 * Maps class names to the factories that make them; an unknown name or an empty factory yields
 * null.
 */
#include <runtime/ClassFactory.h>

#include <map>

namespace platform::runtime {
namespace {

// Built on first use, so registrations made by static initialisers find it ready in whatever order
// they run.
std::map<std::string, ClassFactory, std::less<>>& factories() {
    static std::map<std::string, ClassFactory, std::less<>> table;
    return table;
}

} // namespace

void registerFactory(const std::string& name, ClassFactory factory) {
    factories()[name] = std::move(factory);
}

Ref<NSObject> makeInstance(const std::string& name) {
    auto found = factories().find(name);
    if (found == factories().end() || !found->second)
        return nullptr;
    return found->second();
}

} // namespace platform::runtime
