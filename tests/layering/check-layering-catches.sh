#!/usr/bin/env bash
# The layering check fails on each kind of break planted in a copy of the sources, and passes on
# the copy as it is.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -R "$repo/tweak" "$repo/prefs" "$repo/switch" "$repo/platform" "$copy/"
"$here/check-layering.sh" "$copy" >/dev/null || { echo "the unchanged copy fails the check"; exit 1; }

failures=0
# file to plant in | the line planted | what the check must say
plants=(
    "switch/PaneURL.cpp|static bool planted = platform::FileLayer::fileExists(\"/x\");|names the platform's own namespace"
    "tweak/Core/SettingsFile.cpp|using namespace platform;|names the platform's own namespace"
    "switch/HalvioProSwitch.cpp|static auto planted = PropertyList::parse(\"\");|names what the frameworks keep in the platform's own namespace"
    "tweak/WindowListener/WindowPresentation.cpp|static auto& planted = RunLoop::main();|names what the frameworks keep in the platform's own namespace"
    "tweak/Core/BacklightAccess.cpp|#include <Device/FileLock.h>|includes a header of the device tree"
    "prefs/AuthorLinks.cpp|#include \"../sim/halvio/PropertyListJSON.h\"|includes a header outside its folder"
    "platform/UIKit/UIWindow.h|#include <Device/Backlight.h>|a framework's header includes a header of the device tree"
    "platform/Device/FileLayer.cpp|#include <Foundation/NSDictionary.h>|the device tree includes a framework's header"
)
for plant in "${plants[@]}"; do
    IFS='|' read -r file line message <<<"$plant"
    cp "$copy/$file" "$copy/$file.kept"
    echo "$line" >>"$copy/$file"
    if output=$("$here/check-layering.sh" "$copy"); then
        echo "not caught: $line in $file"
        failures=1
    elif ! grep -q "^$file:.*$message" <<<"$output"; then
        echo "caught, but not said as expected for $line in $file: $output"
        failures=1
    fi
    mv "$copy/$file.kept" "$copy/$file"
done
exit $failures
