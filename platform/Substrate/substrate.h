#pragma once

#include <runtime/objc.h>

// Replaces the implementation of an instance method for every instance of the class. The
// replaced implementation is handed back through result; a class without the method, or no
// class at all, is left as it is.
void MSHookMessageEx(Class cls, SEL selector, IMP replacement, IMP* result);
