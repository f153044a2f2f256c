#pragma once

#include <Foundation/NSObject.h>

#include <cstdint>
#include <string>

// Property-list values as tests write them into files and compare them with what was read.
Ref<NSObject> boolean(bool value);
Ref<NSObject> real(double value);
Ref<NSObject> integer(int64_t value);
Ref<NSObject> string(const std::string& value);
