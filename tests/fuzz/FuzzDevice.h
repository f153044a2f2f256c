#pragma once

#include <Foundation/NSObject.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What the file-reading targets share: a device root of their own, made once per fuzzing
// process and removed at its exit, into which each input is written as a file a user or
// another program could have put there.
namespace fuzz {

// Makes the root on first use and points the platform's file layer at it.
void useDeviceRoot();

// Writes the bytes as the file at the device path, replacing what stood there.
void putFile(std::string_view devicePath, std::string_view bytes);
void removeFile(std::string_view devicePath);

// Removes what the writers leave besides the files they write: the device's log and the copies of
// unreadable files kept aside, which would otherwise pile up over millions of inputs.
void clearDeviceLeftovers();

std::string_view bytesOf(const uint8_t* data, size_t size);

// Every scalar conversion a reader may ask of a value it found, so each conversion runs on
// every kind of value a list can hold.
void convertScalars(const NSObject& value);

} // namespace fuzz
