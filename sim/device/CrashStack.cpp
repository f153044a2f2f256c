#include <device/CrashStack.h>

#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

namespace sim {
namespace {

// Enough for any crash worth reading; a stack that overflowed is cut here.
constexpr std::size_t kMostFrames = 64;

// A frame as unwound: its address, and whether the address is where the frame was stopped (the
// innermost frame and the one a signal struck) rather than where a call returns to.
struct Unwound {
    Dwarf_Addr pc = 0;
    bool activation = false;
};

int onFrame(Dwfl_Frame* frame, void* argument) {
    auto& frames = *static_cast<std::vector<Unwound>*>(argument);
    Unwound unwound;
    if (!dwfl_frame_pc(frame, &unwound.pc, &unwound.activation))
        return DWARF_CB_ABORT;
    frames.push_back(unwound);
    return frames.size() < kMostFrames ? DWARF_CB_OK : DWARF_CB_ABORT;
}

struct Freed {
    void operator()(char* text) const { std::free(text); }
};

struct Ended {
    void operator()(Dwfl* dwfl) const { dwfl_end(dwfl); }
};

std::string demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, Freed> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status));
    return status == 0 && readable ? readable.get() : name;
}

// The name of an inlined function, from the function it is an instance of.
std::string inlinedName(Dwarf_Die* scope) {
    Dwarf_Attribute attribute;
    for (int name : {DW_AT_linkage_name, DW_AT_MIPS_linkage_name})
        if (const char* linkage = dwarf_formstring(dwarf_attr_integrate(scope, name, &attribute)))
            return demangled(linkage);
    const char* name = dwarf_diename(scope);
    return name ? name : "??";
}

// The compilation unit that holds the address: by the address ranges' table, or, for code
// built without one (Clang's), by asking each unit.
Dwarf_Die* unitOf(Dwfl_Module* module, Dwarf_Addr address, Dwarf_Addr& bias) {
    if (Dwarf_Die* unit = dwfl_module_addrdie(module, address, &bias))
        return unit;
    for (Dwarf_Die* unit = nullptr; (unit = dwfl_module_nextcu(module, unit, &bias));)
        if (dwarf_haspc(unit, address - bias) > 0)
            return unit;
    return nullptr;
}

// Where an inlined function was called from: the source of the frame around it.
void callSite(Dwarf_Die* unit, Dwarf_Die* inlined, std::string& file, int& line) {
    Dwarf_Files* files = nullptr;
    Dwarf_Attribute attribute;
    Dwarf_Word value = 0;
    file.clear();
    line = 0;
    if (dwarf_getsrcfiles(unit, &files, nullptr) == 0 &&
        dwarf_formudata(dwarf_attr(inlined, DW_AT_call_file, &attribute), &value) == 0)
        if (const char* name = dwarf_filesrc(files, value, nullptr, nullptr))
            file = name;
    if (dwarf_formudata(dwarf_attr(inlined, DW_AT_call_line, &attribute), &value) == 0)
        line = static_cast<int>(value);
}

// The frames one unwound address stands for: the functions inlined there, innermost first, and
// the function they were inlined into, whose name the symbol table gives.
void describe(Dwfl* dwfl, const Unwound& unwound, Stack& stack) {
    // A return address is just past its call; the call is what the frame is at.
    const Dwarf_Addr at = unwound.activation ? unwound.pc : unwound.pc - 1;
    Dwfl_Module* module = dwfl_addrmodule(dwfl, at);
    const char* symbol = module ? dwfl_module_addrname(module, at) : nullptr;
    const char* file = module ? dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr)
                              : nullptr;
    StackFrame frame{symbol ? demangled(symbol) : "??", "", 0, unwound.pc, file ? file : ""};
    Dwarf_Addr bias = 0;
    Dwarf_Die* unit = module ? unitOf(module, at, bias) : nullptr;
    if (!unit) {
        stack.push_back(frame);
        return;
    }
    if (Dwarf_Line* line = dwarf_getsrc_die(unit, at - bias)) {
        const char* source = dwarf_linesrc(line, nullptr, nullptr);
        frame.file = source ? source : "";
        dwarf_lineno(line, &frame.line);
    }
    Dwarf_Die* scopes = nullptr;
    const int count = dwarf_getscopes(unit, at - bias, &scopes);
    for (int i = 0; i < count && dwarf_tag(&scopes[i]) != DW_TAG_subprogram; ++i) {
        if (dwarf_tag(&scopes[i]) != DW_TAG_inlined_subroutine)
            continue;
        stack.push_back(
            {inlinedName(&scopes[i]), frame.file, frame.line, unwound.pc, frame.module});
        callSite(unit, &scopes[i], frame.file, frame.line);
    }
    std::free(scopes);
    stack.push_back(frame);
}

// The frames from where the signal struck: past the first frame after the innermost whose
// address is exact, the signal's return, which the handler's frames lie within. Where no such
// frame is found, the whole stack is told.
std::size_t whereTheSignalStruck(const std::vector<Unwound>& frames) {
    for (std::size_t i = 1; i + 1 < frames.size(); ++i)
        if (frames[i].activation && frames[i + 1].activation)
            return i + 1;
    return 0;
}

bool isMain(const StackFrame& frame) {
    return frame.function == "main" || frame.function.starts_with("main.");
}

// Why libdwfl failed, and where the system's own rule forbade the trace, which rule.
std::string lastError() {
    std::string why = dwfl_errmsg(-1);
    std::ifstream scope("/proc/sys/kernel/yama/ptrace_scope");
    if (int rule = 0; scope >> rule && rule >= 2)
        why += " (/proc/sys/kernel/yama/ptrace_scope is " + std::to_string(rule) +
               ", which lets no process trace another without CAP_SYS_PTRACE)";
    return why;
}

} // namespace

platform::ErrorOr<Stack> readCrashedThread(pid_t process, pid_t thread) {
    static char* debugInfoPath = nullptr;
    // Separate debug information is looked for by build ID on this machine only, never
    // fetched from a debuginfod server.
    static const Dwfl_Callbacks callbacks = {.find_elf = dwfl_linux_proc_find_elf,
                                             .find_debuginfo = dwfl_build_id_find_debuginfo,
                                             .section_address = nullptr,
                                             .debuginfo_path = &debugInfoPath};
    std::unique_ptr<Dwfl, Ended> dwfl(dwfl_begin(&callbacks));
    if (!dwfl)
        return platform::Error{lastError()};
    dwfl_report_begin(dwfl.get());
    const int reported = dwfl_linux_proc_report(dwfl.get(), process);
    if (dwfl_report_end(dwfl.get(), nullptr, nullptr) != 0 || reported != 0)
        return platform::Error{"its libraries could not be listed: " + lastError()};
    if (dwfl_linux_proc_attach(dwfl.get(), process, false) != 0)
        return platform::Error{"it could not be traced: " + lastError()};
    std::vector<Unwound> frames;
    if (dwfl_getthread_frames(dwfl.get(), thread, onFrame, &frames) != 0 && frames.empty())
        return platform::Error{"its thread " + std::to_string(thread) +
                               " could not be traced: " + lastError()};
    Stack stack;
    for (std::size_t i = whereTheSignalStruck(frames); i < frames.size(); ++i) {
        describe(dwfl.get(), frames[i], stack);
        if (isMain(stack.back()))
            break;
    }
    return stack;
}

} // namespace sim
