/*
 * Declares the calls that add and remove observers and post notifications by name. The object,
 * user info, suspension behaviour and immediate-delivery arguments have no effect, and callbacks
 * receive null for object and user info.
 */
#pragma once

#include <CoreFoundation/CFBase.h>

struct __CFNotificationCenter;
using CFNotificationCenterRef = __CFNotificationCenter*;
using CFNotificationCallback = void (*)(CFNotificationCenterRef center, void* observer,
                                        CFStringRef name, const void* object,
                                        CFDictionaryRef userInfo);

enum CFNotificationSuspensionBehavior : CFIndex {
    CFNotificationSuspensionBehaviorDrop = 1,
    CFNotificationSuspensionBehaviorCoalesce = 2,
    CFNotificationSuspensionBehaviorHold = 3,
    CFNotificationSuspensionBehaviorDeliverImmediately = 4,
};

// The system-wide centre: names only, delivered to the observers of every process on the
// device through each one's main run loop.
CFNotificationCenterRef CFNotificationCenterGetDarwinNotifyCenter();

// Does nothing if the centre or callback is null or the name is empty. The observer pointer is
// stored as given and not owned.
void CFNotificationCenterAddObserver(CFNotificationCenterRef center, const void* observer,
                                     CFNotificationCallback callback, CFStringRef name,
                                     const void* object,
                                     CFNotificationSuspensionBehavior suspensionBehavior);
// Matches on the observer pointer, so pass the one used when adding.
void CFNotificationCenterRemoveObserver(CFNotificationCenterRef center, const void* observer,
                                        CFStringRef name, const void* object);
// Observers in this process run later, from the main run loop.
void CFNotificationCenterPostNotification(CFNotificationCenterRef center, CFStringRef name,
                                          const void* object, CFDictionaryRef userInfo,
                                          bool deliverImmediately);
