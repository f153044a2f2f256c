#include <Foundation/NSObject.h>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

std::string NSObject::className() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // The runtime's names have no namespaces: a bundle's class is known by its own name.
    auto scope = name.rfind("::");
    return scope == std::string::npos ? name : name.substr(scope + 2);
}
