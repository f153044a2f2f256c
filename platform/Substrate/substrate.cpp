/*
 * Swaps the entry in the class's method table, so later lookups find the replacement.
 */
#include <Substrate/substrate.h>

void MSHookMessageEx(Class cls, SEL selector, IMP replacement, IMP* result) {
    if (!cls || !selector || !replacement)
        return;
    auto found = cls->methods.find(std::string_view(selector));
    if (found == cls->methods.end())
        return;
    // Read before the overwrite, as the table holds no other copy.
    if (result)
        *result = found->second;
    found->second = replacement;
}
