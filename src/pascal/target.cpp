/*
 * Answers three questions about Free Pascal compilation targets: which CPU and OS pairs exist,
 * which conditional defines the compiler starts with for one of them, and how well a source
 * directory or path suits one. Everything rests on constant tables. The kSystems records drive
 * target parsing and the defines, while kPlatformDirectories drives the path checks. For the
 * defines, the record of a target is looked up, its system and CPU parts append names to one
 * Defines collector, and Take sorts and deduplicates the result, so the order of the additions
 * does not matter. The name tables and bit masks are indexed by the numeric values of Cpu and Os,
 * so those enums and the tables must change together.
 */
#include "pascal/target.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codeglow/ascii_case.h"

namespace codeglow::pascal {
namespace {

// ---------------------------------------------------------------------------------------
// Names

constexpr std::array<std::string_view, 14> kCpuNames = {
    "i386",      "m68k", "powerpc", "sparc", "x86_64", "mips",    "arm",
    "powerpc64", "avr",  "mipsel",  "jvm",   "i8086",  "aarch64", "sparc64",
};

// Indexed by the numeric value of Os, as kCpuNames is by Cpu, so the order here must be that of
// the enum. ParseTarget also goes the other way and casts a position in these arrays back to the
// enum, so a swapped pair would give wrong results in both directions.
constexpr std::array<std::string_view, 39> kOsNames = {
    "linux",    "go32v2",  "win32",   "os2",       "freebsd", "beos",   "netbsd",       "amiga",
    "atari",    "solaris", "netware", "openbsd",   "wdosx",   "palmos", "macosclassic", "darwin",
    "emx",      "watcom",  "morphos", "netwlibc",  "win64",   "wince",  "gba",          "nds",
    "embedded", "symbian", "haiku",   "iphonesim", "aix",     "java",   "android",      "nativent",
    "msdos",    "wii",     "aros",    "dragonfly", "win16",   "ios",    "linux6432",
};

// These two checks catch an enumerator added without its name, or the reverse, but only while
// Sparc64 and Linux6432 stay the last enumerators. They compare sizes, not order.
static_assert(kCpuNames.size() == static_cast<std::size_t>(Cpu::Sparc64) + 1);
static_assert(kOsNames.size() == static_cast<std::size_t>(Os::Linux6432) + 1);

// ---------------------------------------------------------------------------------------
// The targets: the tsysteminfo records of compiler/systems/i_*.pas

/// The flags of a record that become defines (compiler/options.pas, TargetOptions).
enum SystemFlag : std::uint8_t {
    // Each flag is its own bit, so a record can join several with "|" and AddSystemDefines can
    // test them one at a time. A new flag takes the next free bit, 64.
    kWideStringWinLike = 1,    // tf_winlikewidestring
    kProperAlignment = 2,      // tf_requires_proper_alignment
    kNoGenericStackCheck = 4,  // tf_no_generic_stackcheck
    kSectionThreadvars = 8,    // tf_section_threadvars
    kWinLikeResources = 16,    // tf_has_winlike_resources
    kPicDefault = 32,          // tf_pic_default: FPC_PIC and PIC at the module's start
};

/// tabi of compiler/systems.inc; the define is FPC_ABI_ and abiinfo's name.
enum class Abi : std::uint8_t {
    Default,
    PowerPcSysV,
    PowerPcAix,
    PowerPcDarwin,
    Eabi,
    EabiHf,
    AArch64Darwin,
    I386DynAlignedStack,
};

// Gives the part after FPC_ABI_ in the define. The spelling does not follow the enumerator:
// AArch64Darwin becomes AARCH64IOS and I386DynAlignedStack becomes LINUX386_SYSV, so a name cannot
// be derived from the enum.
constexpr std::string_view AbiName(Abi abi) {
    switch (abi) {
        case Abi::Default:
            return "DEFAULT";
        case Abi::PowerPcSysV:
            return "SYSV";
        case Abi::PowerPcAix:
            return "AIX";
        case Abi::PowerPcDarwin:
            return "DARWIN";
        case Abi::Eabi:
            return "EABI";
        case Abi::EabiHf:
            return "EABIHF";
        case Abi::AArch64Darwin:
            return "AARCH64IOS";
        case Abi::I386DynAlignedStack:
            return "LINUX386_SYSV";
    }
    // Reached only for a value that is none of the enumerators. The switch has no default label,
    // which lets a compiler warn when a new Abi has no case.
    return "DEFAULT";
}

// One target's constant facts. AddSystemDefines turns most fields directly into defines. The abi
// field is used for the CPU side: it names the ABI define and also helps SubtypeOf choose the ARM
// processor and FPU.
struct SystemInfo {
    // The key FindSystem searches by. It must be unique in kSystems, because the search stops at
    // the first match and a second record for the same pair would have no effect.
    Target target;
    std::string_view shortName;     // as written: the define is its upper case
    std::string_view extraDefines;  // ";" between them
    // SystemFlag bits joined with "|", or 0 for none.
    unsigned flags;
    bool bigEndian;
    // Becomes the value of FPC_STACKALIGNMENT, written in decimal.
    unsigned stackAlign;
    Abi abi;
};

// In the order of tsystem (compiler/systems.inc). arm-linux is the FPC_ARMEL record, the
// one a compiler built without -dFPC_ARMHF, -dFPC_ARMEB or -dFPC_OARM has.
// clang-format off
constexpr auto kSystems = std::to_array<SystemInfo>({
    {{Cpu::I386, Os::Go32v2}, "Go32v2", "DPMI", 0, false, 4, Abi::Default},
    {{Cpu::I386, Os::Linux}, "Linux", "UNIX;HASUNIX", kWinLikeResources, false, 16, Abi::I386DynAlignedStack},
    {{Cpu::I386, Os::Os2}, "OS2", "", 0, false, 4, Abi::Default},
    {{Cpu::I386, Os::Win32}, "Win32", "MSWINDOWS;WINDOWS", kWideStringWinLike | kNoGenericStackCheck | kWinLikeResources, false, 4, Abi::Default},
    {{Cpu::I386, Os::FreeBsd}, "FreeBSD", "UNIX;BSD;HASUNIX", kWinLikeResources, false, 4, Abi::Default},
    {{Cpu::M68k, Os::Amiga}, "amiga", "HASAMIGA;AMIGA68K", kProperAlignment | kWinLikeResources, true, 2, Abi::Default},
    {{Cpu::M68k, Os::Atari}, "atari", "", kProperAlignment | kWinLikeResources, true, 2, Abi::Default},
    {{Cpu::M68k, Os::MacOsClassic}, "MacOSClassic", "MacOS", 0, true, 2, Abi::Default},
    {{Cpu::M68k, Os::Linux}, "Linux", "UNIX;HASUNIX", kProperAlignment | kWinLikeResources, true, 4, Abi::Default},
    {{Cpu::M68k, Os::PalmOs}, "PalmOS", "", kProperAlignment, true, 2, Abi::Default},
    {{Cpu::PowerPc, Os::Linux}, "Linux", "UNIX;HASUNIX", kWinLikeResources, true, 16, Abi::PowerPcSysV},
    {{Cpu::PowerPc, Os::MacOsClassic}, "MacOSClassic", "MacOS", 0, true, 16, Abi::PowerPcDarwin},
    {{Cpu::I386, Os::Solaris}, "solaris", "UNIX;LIBC;SUNOS;HASUNIX", kProperAlignment | kWinLikeResources, false, 4, Abi::Default},
    {{Cpu::I386, Os::BeOs}, "Beos", "UNIX;HASUNIX", 0, false, 4, Abi::Default},
    {{Cpu::I386, Os::NetBsd}, "NetBSD", "UNIX;BSD;HASUNIX", kWinLikeResources, false, 4, Abi::Default},
    {{Cpu::M68k, Os::NetBsd}, "NetBSD", "UNIX;BSD;HASUNIX", kProperAlignment | kWinLikeResources, true, 4, Abi::Default},
    {{Cpu::I386, Os::Netware}, "Netware", "NETWARE_CLIB", 0, false, 4, Abi::Default},
    {{Cpu::I386, Os::Wdosx}, "WDOSX", "MSWINDOWS", 0, false, 4, Abi::Default},
    {{Cpu::Sparc, Os::Solaris}, "solaris", "UNIX;LIBC;SUNOS;HASUNIX", kProperAlignment | kWinLikeResources, true, 8, Abi::Default},
    {{Cpu::Sparc, Os::Linux}, "Linux", "UNIX;HASUNIX", kProperAlignment | kWinLikeResources, true, 8, Abi::Default},
    {{Cpu::I386, Os::OpenBsd}, "OpenBSD", "UNIX;BSD;HASUNIX", kWinLikeResources | kPicDefault, false, 4, Abi::Default},
    {{Cpu::X86_64, Os::Linux}, "Linux", "UNIX;HASUNIX", kWinLikeResources, false, 16, Abi::Default},
    {{Cpu::PowerPc, Os::Darwin}, "Darwin", "UNIX;BSD;HASUNIX", kWinLikeResources | kPicDefault, true, 16, Abi::PowerPcDarwin},
    {{Cpu::I386, Os::Emx}, "EMX", "OS2", 0, false, 4, Abi::Default},
    {{Cpu::PowerPc, Os::NetBsd}, "NetBSD", "UNIX;BSD;HASUNIX", kWinLikeResources, true, 16, Abi::PowerPcAix},
    {{Cpu::Arm, Os::Linux}, "Linux", "UNIX;HASUNIX;CPUARMEL", kProperAlignment | kWinLikeResources, false, 8, Abi::Eabi},
    {{Cpu::I386, Os::Watcom}, "WATCOM", "DPMI", 0, false, 4, Abi::Default},
    {{Cpu::PowerPc, Os::MorphOs}, "MorphOS", "HASAMIGA", kProperAlignment | kWinLikeResources, true, 16, Abi::PowerPcSysV},
    {{Cpu::X86_64, Os::FreeBsd}, "FreeBSD", "UNIX;HASUNIX;BSD", kWinLikeResources, false, 16, Abi::Default},
    {{Cpu::I386, Os::Netwlibc}, "Netwlibc", "NETWARE;NETWARE_LIBC", 0, false, 4, Abi::Default},
    {{Cpu::PowerPc, Os::Amiga}, "amiga", "PPC603;HASAMIGA;AMIGAOS4", kProperAlignment | kWinLikeResources, true, 16, Abi::PowerPcSysV},
    {{Cpu::X86_64, Os::Win64}, "Win64", "MSWINDOWS;WINDOWS", kWideStringWinLike | kNoGenericStackCheck | kWinLikeResources, false, 16, Abi::Default},
    {{Cpu::Arm, Os::WinCe}, "WinCE", "UNDER_CE;WINDOWS;FPC_OS_UNICODE", kProperAlignment | kWinLikeResources, false, 4, Abi::Default},
    {{Cpu::I386, Os::WinCe}, "WinCE", "UNDER_CE;WINDOWS;FPC_OS_UNICODE", kWinLikeResources, false, 4, Abi::Default},
    {{Cpu::X86_64, Os::Linux6432}, "Linux6432", "UNIX;HASUNIX", kWinLikeResources, false, 16, Abi::Default},
    {{Cpu::Arm, Os::Gba}, "gba", "", kProperAlignment, false, 8, Abi::Eabi},
    {{Cpu::PowerPc64, Os::Linux}, "Linux", "UNIX;HASUNIX", kProperAlignment | kWinLikeResources, true, 16, Abi::PowerPcSysV},
    {{Cpu::I386, Os::Darwin}, "Darwin", "UNIX;BSD;HASUNIX", kWinLikeResources | kPicDefault, false, 16, Abi::I386DynAlignedStack},
    {{Cpu::Arm, Os::PalmOs}, "PalmOS", "", kProperAlignment, true, 4, Abi::Default},
    {{Cpu::PowerPc64, Os::Darwin}, "Darwin", "UNIX;BSD;HASUNIX", kWinLikeResources | kPicDefault, true, 16, Abi::PowerPcDarwin},
    {{Cpu::Arm, Os::Nds}, "nds", "", kProperAlignment, false, 8, Abi::Eabi},
    {{Cpu::I386, Os::Embedded}, "embedded", "", 0, false, 4, Abi::Default},
    {{Cpu::M68k, Os::Embedded}, "embedded", "", kProperAlignment, true, 4, Abi::Default},
    {{Cpu::X86_64, Os::Embedded}, "embedded", "", 0, false, 16, Abi::Default},
    {{Cpu::Arm, Os::Embedded}, "embedded", "", kProperAlignment, false, 4, Abi::Default},
    {{Cpu::I386, Os::Symbian}, "Symbian", "SYMBIAN", 0, false, 4, Abi::Default},
    {{Cpu::Arm, Os::Symbian}, "Symbian", "SYMBIAN", kProperAlignment, false, 4, Abi::Default},
    {{Cpu::X86_64, Os::Darwin}, "Darwin", "UNIX;BSD;HASUNIX", kWinLikeResources | kPicDefault, false, 16, Abi::Default},
    {{Cpu::Avr, Os::Embedded}, "embedded", "", 0, false, 1, Abi::Default},
    {{Cpu::I386, Os::Haiku}, "Haiku", "BEOS;UNIX;HASUNIX", kWinLikeResources | kPicDefault, false, 4, Abi::Default},
    {{Cpu::Arm, Os::Ios}, "iOS", "UNIX;BSD;HASUNIX;CPUARMEL;DARWIN", kProperAlignment | kWinLikeResources | kPicDefault, false, 4, Abi::Default},
    {{Cpu::X86_64, Os::Solaris}, "solaris", "UNIX;LIBC;SUNOS;HASUNIX", kProperAlignment | kWinLikeResources, false, 16, Abi::Default},
    {{Cpu::Mips, Os::Linux}, "Linux", "UNIX;HASUNIX", kProperAlignment | kWinLikeResources, true, 8, Abi::Default},
    {{Cpu::MipsEl, Os::Linux}, "Linux", "UNIX;HASUNIX", kProperAlignment | kWinLikeResources, false, 8, Abi::Default},
    {{Cpu::I386, Os::NativeNt}, "NativeNT", "NATIVENT;FPC_OS_UNICODE", kNoGenericStackCheck, false, 4, Abi::Default},
    {{Cpu::I386, Os::IPhoneSim}, "iPhoneSim", "UNIX;BSD;HASUNIX;DARWIN", kWinLikeResources | kPicDefault, false, 16, Abi::I386DynAlignedStack},
    {{Cpu::PowerPc, Os::Wii}, "Wii", "", 0, true, 16, Abi::PowerPcSysV},
    {{Cpu::X86_64, Os::OpenBsd}, "OpenBSD", "UNIX;HASUNIX;BSD", kWinLikeResources | kPicDefault, false, 16, Abi::Default},
    {{Cpu::X86_64, Os::NetBsd}, "NetBSD", "UNIX;HASUNIX;BSD", kWinLikeResources, false, 16, Abi::Default},
    {{Cpu::PowerPc, Os::Aix}, "AIX", "UNIX;HASUNIX", kProperAlignment | kWinLikeResources, true, 16, Abi::PowerPcAix},
    {{Cpu::PowerPc64, Os::Aix}, "AIX", "UNIX;HASUNIX", kProperAlignment | kWinLikeResources, true, 16, Abi::PowerPcAix},
    {{Cpu::Jvm, Os::Java}, "Java", "", kNoGenericStackCheck | kSectionThreadvars, true, 4, Abi::Default},
    {{Cpu::Jvm, Os::Android}, "android", "", kNoGenericStackCheck | kSectionThreadvars, true, 4, Abi::Default},
    {{Cpu::Arm, Os::Android}, "Android", "UNIX;HASUNIX;CPUARMEL", kProperAlignment | kWinLikeResources | kPicDefault, false, 8, Abi::Eabi},
    {{Cpu::I386, Os::Android}, "Android", "UNIX;HASUNIX", kWinLikeResources | kPicDefault, false, 16, Abi::Default},
    {{Cpu::I8086, Os::MsDos}, "MSDOS", "", kNoGenericStackCheck, false, 2, Abi::Default},
    {{Cpu::MipsEl, Os::Android}, "Android", "UNIX;HASUNIX", kProperAlignment | kWinLikeResources | kPicDefault, false, 8, Abi::Default},
    {{Cpu::MipsEl, Os::Embedded}, "embedded", "", 0, false, 8, Abi::Default},
    {{Cpu::I386, Os::Aros}, "AROS", "HASAMIGA;AROS_ABIv0", kWinLikeResources, false, 4, Abi::Default},
    {{Cpu::X86_64, Os::Aros}, "AROS", "HASAMIGA;AROS_BINCOMPAT;AROS_ABIv1", kWinLikeResources, false, 16, Abi::Default},
    {{Cpu::X86_64, Os::DragonFly}, "DragonFly", "UNIX;HASUNIX;BSD", kWinLikeResources, false, 16, Abi::Default},
    {{Cpu::AArch64, Os::Ios}, "iOS", "UNIX;BSD;HASUNIX;DARWIN", kProperAlignment | kWinLikeResources | kPicDefault, false, 16, Abi::AArch64Darwin},
    {{Cpu::X86_64, Os::IPhoneSim}, "iPhoneSim", "UNIX;BSD;HASUNIX;DARWIN", kWinLikeResources | kPicDefault, false, 16, Abi::Default},
    {{Cpu::AArch64, Os::Linux}, "Linux", "UNIX;HASUNIX", kProperAlignment | kWinLikeResources, false, 16, Abi::Default},
    {{Cpu::I8086, Os::Win16}, "Win16", "MSWINDOWS;WINDOWS", kNoGenericStackCheck, false, 2, Abi::Default},
    {{Cpu::I8086, Os::Embedded}, "embedded", "", kNoGenericStackCheck, false, 2, Abi::Default},
    {{Cpu::Arm, Os::Aros}, "AROS", "HASAMIGA;AROS_BINCOMPAT;AROS_ABIv0", kWinLikeResources, false, 4, Abi::Default},
    {{Cpu::Sparc64, Os::Linux}, "Linux", "UNIX;HASUNIX", kProperAlignment | kWinLikeResources, true, 16, Abi::Default},
    {{Cpu::Arm, Os::NetBsd}, "NetBSD", "UNIX;BSD;HASUNIX", kProperAlignment | kWinLikeResources, true, 16, Abi::EabiHf},
    {{Cpu::AArch64, Os::Android}, "Android", "UNIX;HASUNIX", kProperAlignment | kWinLikeResources | kPicDefault, false, 16, Abi::Default},
    {{Cpu::X86_64, Os::Android}, "Android", "UNIX;HASUNIX", kWinLikeResources | kPicDefault, false, 16, Abi::Default},
    {{Cpu::X86_64, Os::Haiku}, "Haiku", "BEOS;UNIX;HASUNIX", kWinLikeResources | kPicDefault, false, 16, Abi::Default},
    {{Cpu::AArch64, Os::Darwin}, "Darwin", "UNIX;BSD;HASUNIX", kProperAlignment | kWinLikeResources | kPicDefault, false, 16, Abi::AArch64Darwin},
});
// Guards against a record lost or added by accident while editing the long table. Adding a target
// on purpose means raising this number too; kTargets takes its size from the table and needs no
// change.
static_assert(kSystems.size() == 83);
// clang-format on

constexpr std::array<Target, kSystems.size()> kTargets = [] {
    // Copies the target of each record at compile time, in table order. Having them in an array of
    // their own lets KnownTargets hand out a plain span without exposing SystemInfo, and the two
    // tables cannot drift apart.
    std::array<Target, kSystems.size()> targets{};
    for (std::size_t i = 0; i < kSystems.size(); ++i) {
        targets[i] = kSystems[i].target;
    }
    return targets;
}();

// Linear search over the records. The result points into the constant table, so it stays valid for
// the whole run and nobody frees it. It is null for a CPU and OS that both exist but are not
// paired in the table, such as avr with linux.
const SystemInfo* FindSystem(Target target) {
    for (const SystemInfo& system : kSystems) {
        if (system.target == target) {
            return &system;
        }
    }
    return nullptr;
}

// Groups macOS, iOS and the iOS simulator, which are separate Os values. AddSystemDefines needs
// the test on the enum, since the DARWIN define that the latter two get from extraDefines is only
// text.
bool IsDarwinFamily(Os os) {
    return os == Os::Darwin || os == Os::Ios || os == Os::IPhoneSim;
}

// ---------------------------------------------------------------------------------------
// Defines

class Defines {
  public:
    // Names are stored in upper case, so the tables may keep mixed spellings: "AROS_ABIv0" is
    // stored as AROS_ABIV0. This also makes two spellings of one name equal when Take removes
    // duplicates.
    void Add(std::string_view name) { names_.emplace_back(UpperAscii(name)); }

    // Stores a define with a value as one string, NAME:=value, for example FPC_STACKALIGNMENT:=16.
    // Only the name is put in upper case; the value stays as given. Since Take compares whole
    // strings, the same name with two different values would remain as two entries.
    void Add(std::string_view name, std::string_view value) {
        std::string entry = UpperAscii(name);
        entry += ":=";
        entry += value;
        names_.push_back(std::move(entry));
    }

    void AddAll(std::initializer_list<std::string_view> names) {
        for (std::string_view name : names) {
            Add(name);
        }
    }

    /// Names with ";" between them, as extradefines writes them.
    void AddList(std::string_view list) {
        // Cuts one name off the front per round. For "UNIX;HASUNIX" the first round finds end = 4,
        // adds UNIX and drops 5 characters; the second finds no ";" and adds HASUNIX. An empty
        // list adds nothing.
        while (!list.empty()) {
            // find returns npos when no separator is left, and the min turns that into the length
            // of the list, so the last name is handled like the others.
            const std::size_t end = std::min(list.find(';'), list.size());
            // Skips the empty names that a leading, doubled or trailing ";" would otherwise
            // produce.
            if (end > 0) {
                Add(list.substr(0, end));
            }
            // Drops the name and its separator. After the last name there is no separator, so end
            // + 1 would be one past the length; the min keeps remove_prefix within its
            // precondition and leaves the list empty, which ends the loop.
            list.remove_prefix(std::min(end + 1, list.size()));
        }
    }

    // Ends the collecting. The sort has to come first, because std::unique removes only
    // neighbouring equal entries. Duplicates are expected: mips-linux gets
    // FPC_REQUIRES_PROPER_ALIGNMENT both from its record's flags and from its CPU.
    std::vector<std::string> Take() {
        std::sort(names_.begin(), names_.end());
        names_.erase(std::unique(names_.begin(), names_.end()), names_.end());
        // The explicit move is needed because a returned data member, unlike a local variable,
        // would be copied. It leaves the collector's contents unspecified, so Take must be the
        // last call on it.
        return std::move(names_);
    }

  private:
    // In order of addition and with duplicates until Take runs.
    std::vector<std::string> names_;
};

using Names = std::span<const std::string_view>;

// The capabilities of the default CPU types (cpuinfo.pas, cpu_capabilities).
constexpr std::array<std::string_view, 3> kAthlon64 = {"CPUX86_HAS_CMOV", "CPUX86_HAS_SSEUNIT",
                                                       "CPUX86_HAS_SSE2"};
// The i386-android CPU type has the same three capabilities as the x86_64 default, so the list is
// shared. A change to kAthlon64 therefore changes both targets.
constexpr std::array<std::string_view, 3> kPentiumM = kAthlon64;
// Has neither CLZ nor RBIT, so targets with this list get no FPC_HAS_INTERNAL_BSR or
// FPC_HAS_INTERNAL_BSF.
constexpr std::array<std::string_view, 2> kArmV4 = {"CPUARM_HAS_ALL_MEM", "CPUARM_HAS_UMULL"};
// Has CLZ but not RBIT, which gives FPC_HAS_INTERNAL_BSR without FPC_HAS_INTERNAL_BSF.
constexpr std::array<std::string_view, 6> kArmV5T = {"CPUARM_HAS_ALL_MEM", "CPUARM_HAS_BX",
                                                     "CPUARM_HAS_BLX",     "CPUARM_HAS_BLX_LABEL",
                                                     "CPUARM_HAS_CLZ",     "CPUARM_HAS_UMULL"};
// Has both CLZ and RBIT, so both bit-scan defines follow. HasCapability looks these strings up by
// their exact text, so a spelling changed here must be changed in AddCpuDefines as well.
constexpr std::array<std::string_view, 12> kArmV7 = {
    "CPUARM_HAS_ALL_MEM", "CPUARM_HAS_BX",   "CPUARM_HAS_BLX",    "CPUARM_HAS_BLX_LABEL",
    "CPUARM_HAS_CLZ",     "CPUARM_HAS_EDSP", "CPUARM_HAS_REV",    "CPUARM_HAS_RBIT",
    "CPUARM_HAS_LDREX",   "CPUARM_HAS_DMB",  "CPUARM_HAS_THUMB2", "CPUARM_HAS_UMULL"};
// ROLROR is in this list and in kM68020, and the FPC_HAS_INTERNAL_ROX test in AddCpuDefines
// depends on it.
constexpr std::array<std::string_view, 4> kM68000 = {"CPUM68K_HAS_DBRA", "CPUM68K_HAS_TAS",
                                                     "CPUM68K_HAS_ROLROR", "CPUM68K_HAS_16BITDIV"};
constexpr std::array<std::string_view, 12> kM68020 = {
    "CPUM68K_HAS_DBRA",     "CPUM68K_HAS_CAS",      "CPUM68K_HAS_TAS",
    "CPUM68K_HAS_BRAL",     "CPUM68K_HAS_ROLROR",   "CPUM68K_HAS_UNALIGNED",
    "CPUM68K_HAS_BASEDISP", "CPUM68K_HAS_32BITMUL", "CPUM68K_HAS_64BITMUL",
    "CPUM68K_HAS_16BITDIV", "CPUM68K_HAS_32BITDIV", "CPUM68K_HAS_64BITDIV"};
constexpr std::array<std::string_view, 5> kAvr5 = {"CPUAVR_HAS_JMP_CALL", "CPUAVR_HAS_MOVW",
                                                   "CPUAVR_HAS_LPMX", "CPUAVR_HAS_MUL",
                                                   "CPUAVR_2_BYTE_PC"};

/// The CPU and FPU type the compiler takes for a target without -Cp and -Cf (the
/// defaults of compiler/globals.pas as compiler/options.pas adjusts them per target), by
/// their names in cpuinfo.pas's cputypestr and fputypestr, and the capabilities of that
/// CPU type for the processors with cpucapabilities (x86, ARM, m68k, AVR).
struct Subtype {
    // Appended to "CPU" to make a define, so "8086" gives CPU8086. It may be empty.
    std::string_view cpuType;
    // Appended to "FPU" in the same way. The value "NONE" has a further meaning: AddCpuDefines
    // then leaves out its floating-point type defines. "SOFT" does not have that effect.
    std::string_view fpuType;
    // A view, not a copy. It must refer to arrays that outlive the Subtype, as the constants above
    // do. It stays empty for processors without a capability list.
    Names capabilities{};
    // Read only for ARM, where it takes part in the FPC_DOUBLE_HILO_SWAPPED decision.
    bool fpuEmulated = false;  // cs_fp_emulation
};

// Chooses by CPU first and then by the OS or ABI exceptions within it. The exceptions are tested
// before the general return of their case, so a new one must go above that return.
Subtype SubtypeOf(const SystemInfo& system) {
    const Os os = system.target.os;
    switch (system.target.cpu) {
        case Cpu::X86_64:
            return {"ATHLON64", "SSE64", kAthlon64};
        case Cpu::I386:
            if (os == Os::Android) {
                return {"PENTIUMM", "SSSE3", kPentiumM};
            }
            return {"PENTIUM", "X87"};
        case Cpu::I8086:
            return {"8086", "X87"};
        case Cpu::Arm: {
            // Tested before the ABI, because the arm-ios record has Abi::Default and would
            // otherwise fall through to ARMV4 with FPA.
            if (os == Os::Ios) {
                return {"ARMV7", "VFPV3", kArmV7};
            }
            // In the table only arm-netbsd has this ABI. Returning here also keeps it away from
            // the soft-float choice below, which covers Abi::Eabi but not the hard-float variant.
            if (system.abi == Abi::EabiHf) {
                return {"ARMV7A", "VFPV3_D16", kArmV7};  // armv7a has armv7's capabilities
            }
            // Soft float is forced on wince, gba, nds, embedded and every EABI target.
            const bool soft = os == Os::WinCe || os == Os::Gba || os == Os::Nds ||
                              os == Os::Embedded || system.abi == Abi::Eabi;
            // For arm-linux the ABI is Eabi, so soft is true and the result is ARMV4 with SOFT.
            // For arm-symbian neither the OS nor the ABI asks for soft float, so it gets ARMV4
            // with FPA.
            const std::string_view fpu = soft ? "SOFT" : "FPA";
            // Android changes only the processor. Its record has Abi::Eabi, so the FPU is SOFT
            // here too.
            if (os == Os::Android) {
                return {"ARMV5T", fpu, kArmV5T, soft};
            }
            return {"ARMV4", fpu, kArmV4, soft};
        }
        case Cpu::AArch64:
            return {"ARMV8", "VFP"};
        case Cpu::M68k:
            // The one m68k target with the smaller instruction set, and with no FPU type at all,
            // so it gets none of the floating-point defines.
            if (os == Os::PalmOs) {
                return {"68000", "NONE", kM68000};
            }
            // Only linux and netbsd count as having the 68881. The other m68k systems get SOFT,
            // which still gives them the floating-point type defines.
            return {"68020", os == Os::Linux || os == Os::NetBsd ? "68881" : "SOFT", kM68020};
        case Cpu::PowerPc:
            return {"604", "STANDARD"};
        case Cpu::PowerPc64:
            return {"970", "STANDARD"};
        case Cpu::Sparc:
        case Cpu::Sparc64:
            return {"SPARCV9", "HARD"};
        case Cpu::Mips:
            return {"MIPS2", "MIPS2"};
        case Cpu::MipsEl:
            // Android and embedded differ from the plain mipsel result that linux gets: the first
            // only in the processor, the second in the FPU as well.
            if (os == Os::Android) {
                return {"MIPS32", "MIPS2"};
            }
            if (os == Os::Embedded) {
                return {"PIC32MX", "SOFT"};
            }
            return {"MIPS2", "MIPS2"};
        case Cpu::Avr:
            return {"AVR5", "NONE", kAvr5};
        case Cpu::Jvm:
            // cpu_none is named "", so the compiler defines "CPU".
            return {os == Os::Android ? "JVMDALVIK" : "", "STANDARD"};
    }
    // Each enumerator returns inside the switch, so this serves only a value outside the enum. The
    // empty names would then give the bare defines CPU and FPU.
    return {"", ""};
}

// Compares the exact text, upper case included. A CPU without a list has an empty span, so the
// answer is false.
bool HasCapability(const Subtype& subtype, std::string_view capability) {
    return std::find(subtype.capabilities.begin(), subtype.capabilities.end(), capability) !=
           subtype.capabilities.end();
}

/// def_cpu_macros of compiler/options.pas and the CPU-dependent defines that follow it.
void AddCpuDefines(const SystemInfo& system, Defines& out) {
    // Works from three sources: the subtype for names of processor, FPU and capabilities, the
    // record for ABI and OS exceptions, and the CPU itself for the fixed groups. Several groups
    // overlap, and so do their defines, which Take later reduces to one each.
    const Cpu cpu = system.target.cpu;
    const Subtype subtype = SubtypeOf(system);
    std::string cpuType = "CPU";
    cpuType += subtype.cpuType;
    // For x86_64 this gives CPUATHLON64, and the FPU line below gives FPUSSE64.
    out.Add(cpuType);
    std::string fpuType = "FPU";
    fpuType += subtype.fpuType;
    out.Add(fpuType);
    for (std::string_view capability : subtype.capabilities) {
        out.Add(capability);
    }
    out.Add(std::string("FPC_ABI_") + std::string(AbiName(system.abi)));
    // The hard-float ABI counts as an EABI too, so arm-netbsd gets both FPC_ABI_EABIHF and
    // FPC_ABI_EABI, and sources that test only the general name still match.
    if (system.abi == Abi::EabiHf) {
        out.Add("FPC_ABI_EABI");
    }

    // Outside x86, Currency and Comp are 64-bit integers. The x86 processors are left out because
    // they normally have the Extended type; win64, which does not, gets the same two defines in
    // its own branch below.
    const bool int64Currency = cpu != Cpu::I386 && cpu != Cpu::I8086 && cpu != Cpu::X86_64;
    switch (cpu) {
        case Cpu::I386:
            out.AddAll({"CPU86", "CPU87", "CPU386", "CPUI386", "CPU32", "CPUX86",
                        "FPC_HAS_TYPE_EXTENDED", "FPC_HAS_TYPE_DOUBLE", "FPC_HAS_TYPE_SINGLE"});
            break;
        case Cpu::M68k:
            out.AddAll({"CPU68", "CPU68K", "CPUM68K", "CPU32"});
            break;
        case Cpu::PowerPc:
            out.AddAll({"CPUPOWERPC", "CPUPOWERPC32", "CPU32"});
            break;
        case Cpu::PowerPc64:
            out.AddAll({"CPUPOWERPC", "CPUPOWERPC64", "CPU64", "FPC_HAS_LWSYNC"});
            break;
        case Cpu::X86_64:
            out.AddAll({"CPUX86_64", "CPUAMD64", "CPU64", "CPUX64", "FPC_HAS_RIP_RELATIVE"});
            // Matches the test for FPC_HAS_TYPE_EXTENDED further down, which leaves win64 out. The
            // two conditions belong together: a target without Extended needs the integer forms of
            // Currency and Comp.
            if (system.target.os == Os::Win64) {
                out.AddAll({"FPC_CURRENCY_IS_INT64", "FPC_COMP_IS_INT64"});
            }
            break;
        case Cpu::Sparc:
            out.AddAll({"CPUSPARCGEN", "CPUSPARC", "CPUSPARC32", "CPU32"});
            break;
        case Cpu::Sparc64:
            out.AddAll({"CPUSPARCGEN", "CPUSPARC64", "CPU64"});
            break;
        case Cpu::Arm:
            out.AddAll({"CPUARM", "CPU32"});
            break;
        case Cpu::Avr:
            out.AddAll({"CPUAVR", "CPU16", "FPC_HAS_INTERNAL_ABS_SHORTINT",
                        "FPC_HAS_INTERNAL_ABS_SMALLINT"});
            break;
        case Cpu::Jvm:
            out.AddAll({"CPUJVM", "CPU32"});
            break;
        case Cpu::Mips:
        case Cpu::MipsEl:
            // Only the names that tell the byte order apart differ. The common MIPS defines follow
            // for both, so sources can test CPUMIPS for either.
            if (cpu == Cpu::MipsEl) {
                out.AddAll({"CPUMIPSEL", "CPUMIPSEL32"});
            } else {
                out.AddAll({"CPUMIPSEB", "CPUMIPSEB32"});
            }
            out.AddAll({"CPUMIPS", "CPUMIPS32", "CPU32", "FPC_HAS_TYPE_DOUBLE",
                        "FPC_HAS_TYPE_SINGLE", "FPC_INCLUDE_SOFTWARE_INT64_TO_DOUBLE",
                        "FPC_REQUIRES_PROPER_ALIGNMENT", "FPC_LOCALS_ARE_STACK_REG_RELATIVE"});
            break;
        case Cpu::I8086:
            out.AddAll({"CPU86", "CPU87", "CPUI8086", "CPU16", "FPC_HAS_TYPE_EXTENDED",
                        "FPC_HAS_TYPE_DOUBLE", "FPC_HAS_TYPE_SINGLE", "FPC_MM_SMALL",
                        "FPC_HAS_INTERNAL_ABS_SMALLINT"});
            break;
        case Cpu::AArch64:
            out.AddAll({"CPUAARCH64", "CPU64"});
            break;
    }
    // Done after the switch so that the non-x86 cases need not repeat it.
    if (int64Currency) {
        out.AddAll({"FPC_CURRENCY_IS_INT64", "FPC_COMP_IS_INT64"});
    }

    // The width of the ALU (fpcdefs.inc: cpu8bitalu ... cpu64bitalu).
    switch (cpu) {
        // The ALU width need not equal the CPU16, CPU32 or CPU64 define of the switch above: AVR
        // has CPU16 with CPUINT8, and the JVM has CPU32 with CPUINT64.
        case Cpu::Avr:
            out.Add("CPUINT8");
            break;
        case Cpu::I8086:
            out.Add("CPUINT16");
            break;
        case Cpu::X86_64:
        case Cpu::Sparc64:
        case Cpu::PowerPc64:
        case Cpu::Jvm:
        case Cpu::AArch64:
            out.Add("CPUINT64");
            break;
        // Takes in i386, m68k, powerpc, sparc, both MIPS variants and arm. A new CPU falls in here
        // without a warning, so one with another width needs its own case.
        default:
            out.Add("CPUINT32");
            break;
    }

    // Covers the 16-, 32- and 64-bit members of the family. Conditions that hold for only some of
    // them name the CPUs instead, as the REGCALL test does by leaving out I8086.
    const bool x86 = cpu == Cpu::I386 || cpu == Cpu::X86_64 || cpu == Cpu::I8086;
    if (x86 || cpu == Cpu::PowerPc64 || cpu == Cpu::AArch64) {
        out.Add("FPC_HAS_INTERNAL_ABS_INT64");
    }
    // cpurox in fpcdefs.inc; on m68k only with ROL/ROR.
    if (x86 || cpu == Cpu::PowerPc || cpu == Cpu::PowerPc64 || cpu == Cpu::Arm ||
        cpu == Cpu::AArch64 || (cpu == Cpu::M68k && HasCapability(subtype, "CPUM68K_HAS_ROLROR"))) {
        // Both m68k capability lists contain ROLROR, so the m68k targets in the table get this
        // define as well. With an m68k subtype lacking it, the define would go away by itself.
        out.Add("FPC_HAS_INTERNAL_ROX");
    }
    // SUPPORT_GET_FRAME in fpcdefs.inc.
    if (x86 || cpu == Cpu::PowerPc || cpu == Cpu::Arm || cpu == Cpu::M68k || cpu == Cpu::Mips ||
        cpu == Cpu::MipsEl || cpu == Cpu::Jvm || cpu == Cpu::AArch64) {
        out.Add("INTERNAL_BACKTRACE");
    }
    // pocall_default = pocall_register (globtype.pas).
    if (cpu == Cpu::I386 || cpu == Cpu::X86_64 || cpu == Cpu::M68k) {
        out.Add("REGCALL");
    }
    if (cpu == Cpu::I386 || cpu == Cpu::X86_64 || cpu == Cpu::AArch64 || cpu == Cpu::PowerPc ||
        cpu == Cpu::PowerPc64) {
        out.AddAll({"FPC_HAS_INTERNAL_BSF", "FPC_HAS_INTERNAL_BSR"});
    }
    // Bit scan reverse needs only CLZ, while bit scan forward needs RBIT in addition, hence the
    // nesting. ARMV4 on arm-linux gets neither, ARMV5T on arm-android gets only BSR, and ARMV7 on
    // arm-ios gets both.
    if (cpu == Cpu::Arm && HasCapability(subtype, "CPUARM_HAS_CLZ")) {
        out.Add("FPC_HAS_INTERNAL_BSR");
        if (HasCapability(subtype, "CPUARM_HAS_RBIT")) {
            out.Add("FPC_HAS_INTERNAL_BSF");
        }
    }
    // FPA stores the two words of a double in the opposite order from the other formats. With the
    // present table this holds for arm with palmos, symbian and aros.
    if (cpu == Cpu::Arm && !subtype.fpuEmulated && subtype.fpuType == "FPA") {
        out.Add("FPC_DOUBLE_HILO_SWAPPED");
    }
    // Depends on the ABI and not on the OS, so powerpc-linux, powerpc-wii and powerpc64-linux get
    // _CALL_ELF:=1, while the aix and darwin targets do not.
    if ((cpu == Cpu::PowerPc || cpu == Cpu::PowerPc64) && system.abi == Abi::PowerPcSysV) {
        out.Add("_CALL_ELF", "1");
    }

    // The floating-point types of an FPU.
    if (subtype.fpuType != "NONE") {
        out.AddAll({"FPC_HAS_TYPE_SINGLE", "FPC_HAS_TYPE_DOUBLE"});
        // The 80-bit type exists only with the x87. On x86_64 it depends on the OS: linux has it,
        // win64 does not.
        if (cpu == Cpu::I386 || cpu == Cpu::I8086 ||
            (cpu == Cpu::X86_64 && system.target.os != Os::Win64)) {
            out.Add("FPC_HAS_TYPE_EXTENDED");
        }
        // Asks for the software conversion on processors other than x86 and AArch64. The m68k test
        // below adds the unsigned 32-bit conversion to it.
        if (!x86 && cpu != Cpu::AArch64) {
            out.Add("FPC_INCLUDE_SOFTWARE_INT64_TO_DOUBLE");
        }
        if (cpu == Cpu::M68k) {
            out.Add("FPC_INCLUDE_SOFTWARE_LONGWORD_TO_DOUBLE");
        }
    }
}

/// The features of compiler/globtype.pas (featurestr) a target's system unit lacks
/// (compiler/options.pas, TargetOptions).
bool LacksFeature(Target target, std::string_view feature) {
    // Compares the feature with one target's list of missing ones, by exact text. The temporary
    // lists live until the end of the call, which is all this needs.
    auto among = [&](std::initializer_list<std::string_view> names) {
        return std::find(names.begin(), names.end(), feature) != names.end();
    };
    // The OS decides first, and a listed OS returns without reaching the JVM test below. That
    // works because the JVM is paired only with java and android, and neither is listed here.
    switch (target.os) {
        case Os::Gba:
            return among({"DYNLIBS"});
        case Os::Nds:
            return among({"THREADING", "COMMANDARGS", "FILEIO", "TEXTIO", "CONSOLEIO", "DYNLIBS"});
        case Os::NativeNt:
            return among({"STACKCHECK"});
        case Os::MsDos:
            return among({"THREADING", "DYNLIBS"});
        case Os::Win16:
        case Os::PalmOs:
        case Os::Atari:
            return among({"THREADING"});
        case Os::Amiga:
            // Only the m68k Amiga lacks dynamic libraries. For powerpc-amiga the left side is
            // false, so it keeps every feature.
            return target.cpu == Cpu::M68k && among({"DYNLIBS"});
        default:
            break;
    }
    // Tested after the OS because android is shared: jvm-android lacks these features, while
    // arm-android lacks none.
    if (target.cpu == Cpu::Jvm) {
        return among({"HEAP", "TEXTIO", "CONSOLEIO", "FILEIO", "VARIANTS", "OBJECTS", "COMMANDARGS",
                      "PROCESSES", "STACKCHECK", "DYNLIBS", "SOFTFPU", "OBJECTIVEC1", "RESOURCES"});
    }
    return false;
}

// The full set, from which LacksFeature takes away. The spelling must be the same in both places;
// a misspelt name in a list there would match nothing, and the target would keep the feature.
constexpr std::array<std::string_view, 24> kFeatures = {
    "HEAP",        "INITFINAL",   "RTTI",      "CLASSES",     "EXCEPTIONS",  "EXITCODE",
    "ANSISTRINGS", "WIDESTRINGS", "TEXTIO",    "CONSOLEIO",   "FILEIO",      "RANDOM",
    "VARIANTS",    "OBJECTS",     "DYNARRAYS", "THREADING",   "COMMANDARGS", "PROCESSES",
    "STACKCHECK",  "DYNLIBS",     "SOFTFPU",   "OBJECTIVEC1", "RESOURCES",   "UNICODESTRINGS",
};

// Turns a record into defines: first its names, then one group per flag, then what depends on the
// OS or on the exact pair. It does not look at the ABI, which AddCpuDefines handles.
void AddSystemDefines(const SystemInfo& system, Defines& out) {
    const Target target = system.target;
    out.Add(system.shortName);
    out.AddList(system.extraDefines);
    // The two defines exclude each other and one of them is present for each target, so a cleared
    // flag also has a visible effect. The other flags add something only when set.
    if ((system.flags & kWideStringWinLike) != 0) {
        out.Add("FPC_WINLIKEWIDESTRING");
    } else {
        out.Add("FPC_WIDESTRING_EQUAL_UNICODESTRING");
    }
    if ((system.flags & kProperAlignment) != 0) {
        out.Add("FPC_REQUIRES_PROPER_ALIGNMENT");
    }
    if ((system.flags & kNoGenericStackCheck) != 0) {
        out.Add("FPC_NO_GENERIC_STACK_CHECK");
    }
    if ((system.flags & kSectionThreadvars) != 0) {
        out.Add("FPC_SECTION_THREADVARS");
    }
    if ((system.flags & kWinLikeResources) != 0) {
        out.Add("FPC_HAS_WINLIKERESOURCES");
    }
    if ((system.flags & kPicDefault) != 0) {
        out.AddAll({"FPC_PIC", "PIC"});
    }
    if (system.bigEndian) {
        out.AddAll({"ENDIAN_BIG", "FPC_BIG_ENDIAN"});
    } else {
        out.AddAll({"ENDIAN_LITTLE", "FPC_LITTLE_ENDIAN"});
    }
    // For x86_64-linux this gives FPC_STACKALIGNMENT:=16, and for avr-embedded it gives
    // FPC_STACKALIGNMENT:=1.
    out.Add("FPC_STACKALIGNMENT", std::to_string(system.stackAlign));
    if (target.os != Os::WinCe) {
        out.Add("CONSOLE");  // WinCE programs are GUI applications by default
    }
    // Means only Win32 and Win64. WinCE, Win16 and NativeNT are left out on purpose, since they
    // have no TLS directory define, and the indirect variable access below names them separately.
    const bool windows = target.os == Os::Win32 || target.os == Os::Win64;
    if (windows) {
        out.Add("FPC_USE_TLS_DIRECTORY");
    }
    // Exception handling is tied to the exact CPU and OS pair, and the two defines exclude each
    // other.
    if (target == Target{Cpu::X86_64, Os::Win64}) {
        out.Add("FPC_USE_WIN64_SEH");
    }
    if (target == Target{Cpu::I386, Os::Win32}) {
        out.Add("FPC_USE_WIN32_SEH");
    }
    // systems_indirect_entry_information, systems_indirect_var_imports.
    if (IsDarwinFamily(target.os) || windows || target == Target{Cpu::X86_64, Os::Linux}) {
        // Linux qualifies only on x86_64, and Linux6432 is a different Os value, so it does not
        // match.
        out.Add("FPC_HAS_INDIRECT_ENTRY_INFORMATION");
    }
    if (windows || target.os == Os::WinCe || target.os == Os::Win16 || target.os == Os::NativeNt) {
        out.Add("FPC_HAS_INDIRECT_VAR_ACCESS");
    }
    // MaybeSetDefaultMacVersionMacro, with no deployment target in the environment.
    switch (target.os) {
        case Os::Darwin:
            // The oldest system version depends on the processor. i386 and x86_64 share the last
            // value, 1080, while AArch64 starts at 110000, which is macOS 11.
            out.Add("MAC_OS_X_VERSION_MIN_REQUIRED", target.cpu == Cpu::PowerPc     ? "1030"
                                                     : target.cpu == Cpu::PowerPc64 ? "1040"
                                                     : target.cpu == Cpu::AArch64   ? "110000"
                                                                                    : "1080");
            break;
        case Os::Ios:
        case Os::IPhoneSim:
            out.Add("IPHONE_OS_VERSION_MIN_REQUIRED", "90000");
            break;
        default:
            break;
    }
    // Features are on unless LacksFeature says otherwise, so a new name in kFeatures reaches all
    // targets at once. For arm-gba this adds 23 of the 24, leaving out FPC_HAS_FEATURE_DYNLIBS.
    for (std::string_view feature : kFeatures) {
        if (!LacksFeature(target, feature)) {
            out.Add(std::string("FPC_HAS_FEATURE_") + std::string(feature));
        }
    }
}

// ---------------------------------------------------------------------------------------
// Platform directories

constexpr std::uint64_t OsBits(std::initializer_list<Os> oses) {
    // Builds a set with one bit for each OS, at the position of its enum value. With 39 values the
    // highest bit is 38, so the set needs 64 bits. Listing an OS twice changes nothing, and an
    // empty list gives 0.
    std::uint64_t bits = 0;
    for (Os os : oses) {
        // The 1 must already be 64 bits wide before the shift. A plain int would be shifted past
        // its width for the later enumerators.
        bits |= std::uint64_t{1} << static_cast<unsigned>(os);
    }
    return bits;
}

constexpr std::uint32_t CpuBits(std::initializer_list<Cpu> cpus) {
    // The 14 CPUs fit into 32 bits. The result is widened without loss when CpuDir stores it in
    // the 64-bit fields.
    std::uint32_t bits = 0;
    for (Cpu cpu : cpus) {
        bits |= std::uint32_t{1} << static_cast<unsigned>(cpu);
    }
    return bits;
}

// Says which enum the bits of a PlatformDirectory stand for. Bit 0 means a different platform in
// each kind, so the masks have no meaning without it.
enum class Kind : std::uint8_t { Os, Cpu };

/// A directory name that stands for a platform: the OSes or CPUs whose own directory it is,
/// and those it serves as a family directory. A name with neither belongs to none of
/// fpc 3.2.2's targets.
struct PlatformDirectory {
    std::string_view name;
    Kind kind;
    // Tested before family, so a platform listed in both would count as an own match.
    std::uint64_t own;
    // Platforms that may use the directory although it is named after another one, such as android
    // for "linux".
    std::uint64_t family;
};

// Used for the "unix" directory. It is kept by hand beside the UNIX define in kSystems, so a new
// Unix-like target has to be entered in both places.
constexpr std::uint64_t kUnixOses =
    OsBits({Os::Linux, Os::FreeBsd, Os::NetBsd, Os::OpenBsd, Os::Darwin, Os::BeOs, Os::Solaris,
            Os::Haiku, Os::IPhoneSim, Os::Ios, Os::Aix, Os::Android, Os::DragonFly, Os::Linux6432});
// Includes the Darwin systems, whose records also carry the BSD define. Each member is in
// kUnixOses too, so such a target fits both a "bsd" and a "unix" directory.
constexpr std::uint64_t kBsdOses = OsBits(
    {Os::FreeBsd, Os::NetBsd, Os::OpenBsd, Os::Darwin, Os::IPhoneSim, Os::Ios, Os::DragonFly});
// Win16 and NativeNT are not members, so for them "win" and "winall" are directories of another
// OS.
constexpr std::uint64_t kWindowsOses = OsBits({Os::Win32, Os::Win64, Os::WinCe});

// Leaving out the family list gives an empty mask. With both lists empty, as for "qnx", the name
// is still recognised, but as a directory of another OS for each target.
constexpr PlatformDirectory OsDir(std::string_view name, std::initializer_list<Os> own,
                                  std::initializer_list<Os> family = {}) {
    return {name, Kind::Os, OsBits(own), OsBits(family)};
}

// Takes a finished mask, because the larger families are shared constants. With an empty own mask,
// the directory can at best fit as a family.
constexpr PlatformDirectory FamilyDir(std::string_view name, std::uint64_t family) {
    return {name, Kind::Os, 0, family};
}

// The same for processors: "mips" belongs to mips and also serves mipsel, while "x86" has only
// family members.
constexpr PlatformDirectory CpuDir(std::string_view name, std::initializer_list<Cpu> own,
                                   std::initializer_list<Cpu> family = {}) {
    return {name, Kind::Cpu, CpuBits(own), CpuBits(family)};
}

// clang-format off
constexpr auto kPlatformDirectories = std::to_array<PlatformDirectory>({
    // The OS directories of rtl/Makefile.fpc and the packages' fpmake.pp.
    OsDir("linux", {Os::Linux}, {Os::Android}),
    OsDir("go32v2", {Os::Go32v2}),
    OsDir("win32", {Os::Win32, Os::Wdosx}, {Os::Win64}),
    OsDir("os2", {Os::Os2}, {Os::Emx}),
    OsDir("freebsd", {Os::FreeBsd}),
    OsDir("beos", {Os::BeOs}),
    OsDir("netbsd", {Os::NetBsd}),
    OsDir("amiga", {Os::Amiga}, {Os::MorphOs}),
    OsDir("atari", {Os::Atari}),
    OsDir("solaris", {Os::Solaris}),
    OsDir("netware", {Os::Netware}),
    OsDir("openbsd", {Os::OpenBsd}),
    OsDir("wdosx", {Os::Wdosx}),
    OsDir("palmos", {Os::PalmOs}),
    OsDir("macos", {Os::MacOsClassic}),
    OsDir("macosclassic", {Os::MacOsClassic}),
    OsDir("darwin", {Os::Darwin, Os::IPhoneSim, Os::Ios}),
    OsDir("macosx", {Os::Darwin}),
    OsDir("emx", {Os::Emx}),
    OsDir("watcom", {Os::Watcom}),
    OsDir("morphos", {Os::MorphOs}),
    OsDir("netwlibc", {Os::Netwlibc}),
    OsDir("win64", {Os::Win64}),
    OsDir("wince", {Os::WinCe}),
    OsDir("gba", {Os::Gba}),
    OsDir("nds", {Os::Nds}),
    OsDir("embedded", {Os::Embedded}),
    OsDir("symbian", {Os::Symbian}),
    OsDir("haiku", {Os::Haiku}),
    OsDir("iphonesim", {Os::IPhoneSim}),
    OsDir("aix", {Os::Aix}),
    OsDir("java", {Os::Java}),
    OsDir("android", {Os::Android}),
    OsDir("nativent", {Os::NativeNt}),
    OsDir("msdos", {Os::MsDos}),
    OsDir("wii", {Os::Wii}),
    OsDir("aros", {Os::Aros}),
    OsDir("dragonfly", {Os::DragonFly}),
    OsDir("win16", {Os::Win16}),
    OsDir("ios", {Os::Ios}),
    OsDir("linux6432", {Os::Linux6432}),
    OsDir("qnx", {}),
    OsDir("go32v1", {}),
    // OS families.
    FamilyDir("unix", kUnixOses),
    FamilyDir("bsd", kBsdOses),
    FamilyDir("win", kWindowsOses),
    FamilyDir("winall", kWindowsOses),
    FamilyDir("amicommon", OsBits({Os::Amiga, Os::MorphOs, Os::Aros})),
    FamilyDir("os2commn", OsBits({Os::Os2, Os::Emx})),
    FamilyDir("netwcomn", OsBits({Os::Netware, Os::Netwlibc})),
    FamilyDir("dos", OsBits({Os::Go32v2})),
    // CPUs and CPU families.
    CpuDir("i386", {Cpu::I386}),
    CpuDir("x86_64", {Cpu::X86_64}),
    CpuDir("powerpc", {Cpu::PowerPc}),
    CpuDir("powerpc64", {Cpu::PowerPc64}),
    CpuDir("arm", {Cpu::Arm}),
    CpuDir("aarch64", {Cpu::AArch64}),
    CpuDir("m68k", {Cpu::M68k}),
    CpuDir("sparc", {Cpu::Sparc}),
    CpuDir("sparc64", {Cpu::Sparc64}),
    CpuDir("mips", {Cpu::Mips}, {Cpu::MipsEl}),
    CpuDir("mipsel", {Cpu::MipsEl}),
    CpuDir("avr", {Cpu::Avr}),
    CpuDir("jvm", {Cpu::Jvm}),
    CpuDir("i8086", {Cpu::I8086}),
    CpuDir("x86", {}, {Cpu::I386, Cpu::X86_64, Cpu::I8086}),
    CpuDir("ppcgen", {}, {Cpu::PowerPc, Cpu::PowerPc64}),
    CpuDir("sparcgen", {}, {Cpu::Sparc, Cpu::Sparc64}),
    CpuDir("wasm", {}),
    CpuDir("wasm32", {}),
    CpuDir("riscv", {}),
    CpuDir("riscv32", {}),
    CpuDir("riscv64", {}),
    CpuDir("xtensa", {}),
    CpuDir("z80", {}),
    CpuDir("mips64", {}),
    CpuDir("mips64el", {}),
    CpuDir("loongarch64", {}),
    CpuDir("alpha", {}),
    CpuDir("ia64", {}),
});
// clang-format on

const PlatformDirectory* FindPlatformDirectory(std::string_view name) {
    // Compares whole names without regard to ASCII case, so "Win32" matches "win32" but "win32api"
    // does not. Null means that the name says nothing about a platform.
    for (const PlatformDirectory& entry : kPlatformDirectories) {
        if (EqualsIgnoringAsciiCase(entry.name, name)) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

// The span refers to a constant array, so callers may keep it. The order is that of kSystems.
std::span<const Target> KnownTargets() {
    return kTargets;
}

// Uses the enum value as an index without a range check, so the caller must pass a real
// enumerator. The same goes for OsName.
std::string_view CpuName(Cpu cpu) {
    return kCpuNames[static_cast<std::size_t>(cpu)];
}

std::string_view OsName(Os os) {
    return kOsNames[static_cast<std::size_t>(os)];
}

// Gives the form ParseTarget reads, such as "x86_64-linux". It does not check that the pair is in
// kSystems, so a name made from an unknown pair is refused when parsed.
std::string TargetName(Target target) {
    std::string name(CpuName(target.cpu));
    name += '-';
    name += OsName(target.os);
    return name;
}

// Splits at the first dash and matches both halves against the name tables without regard to ASCII
// case. The output parameter is written only on success, so on false the caller keeps its old
// value.
bool ParseTarget(std::string_view text, Target& target) {
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        return false;
    }
    const std::string_view cpuText = text.substr(0, dash);
    // Everything after the first dash must be an OS name. "arm-linux-gnueabi" leaves
    // "linux-gnueabi" here, which matches nothing and gives false.
    const std::string_view osText = text.substr(dash + 1);
    for (std::size_t c = 0; c < kCpuNames.size(); ++c) {
        if (!EqualsIgnoringAsciiCase(cpuText, kCpuNames[c])) {
            continue;
        }
        for (std::size_t o = 0; o < kOsNames.size(); ++o) {
            if (!EqualsIgnoringAsciiCase(osText, kOsNames[o])) {
                continue;
            }
            // The positions are the enum values, which is why the order of the name tables
            // matters.
            const Target found{static_cast<Cpu>(c), static_cast<Os>(o)};
            // Both halves can be valid names without being a target: "avr-linux" is refused here.
            // The names in a table differ from one another, so searching on could not find another
            // match.
            if (FindSystem(found) == nullptr) {
                return false;
            }
            target = found;
            return true;
        }
    }
    return false;
}

// Returns the defines sorted and without duplicates, in upper case and with ":=" before a value. A
// pair that is not in kSystems gives an empty list, which is not an error but can be told apart,
// since a known target has at least FPC.
std::vector<std::string> TargetDefines(Target target) {
    const SystemInfo* system = FindSystem(target);
    if (system == nullptr) {
        return {};
    }
    Defines out;
    // read_arguments in compiler/options.pas, in its order.
    out.AddAll({"FPC", "VER3", "VER3_2", "VER3_2_2", "FPC_HAS_OPERATOR_ENUMERATOR",
                "FPC_HAS_CONSTREF", "FPC_STATICRIPFIXED", "FPC_VARIANTCOPY_FIXED",
                "FPC_DYNARRAYCOPY_FIXED", "FPC_HAS_MEMBAR", "FPC_SETBASE_USED",
                "FPC_HAS_FEATURE_SUPPORT"});
    // The end of def_cpu_macros, the same for every CPU.
    out.AddAll({"FPC_HAS_INTERNAL_ABS_LONG", "FPC_HAS_UNICODESTRING", "FPC_RTTI_PACKSET1",
                "FPC_HAS_CPSTRING", "FPC_HAS_CEXTENDED", "FPC_HAS_RESSTRINITS",
                "FPC_HAS_INTERNAL_SAR", "STR_CONCAT_PROCS", "FPC_LINK_STATIC"});
    out.Add("FPC_VERSION", "3");
    out.Add("FPC_RELEASE", "2");
    out.Add("FPC_PATCH", "2");
    // The three parts above joined as major, two-digit release and two-digit patch: 3, 02 and 02.
    // All four values and the VER3 names have to change together.
    out.Add("FPC_FULLVERSION", "30202");
    AddSystemDefines(*system, out);
    AddCpuDefines(*system, out);
    return out.Take();
}

// Judges a single directory name, not a path. A name that is not in the table, such as "src", is
// Shared and suits each target.
PlatformFit DirectoryFit(Target target, std::string_view name) {
    const PlatformDirectory* entry = FindPlatformDirectory(name);
    if (entry == nullptr) {
        return PlatformFit::Shared;
    }
    if (entry->kind == Kind::Os) {
        // The 64-bit 1 matters here as it does in OsBits.
        const std::uint64_t bit = std::uint64_t{1} << static_cast<unsigned>(target.os);
        if ((entry->own & bit) != 0) {
            return PlatformFit::Os;
        }
        // For "linux", an android target gets OsFamily and a win32 target gets OtherOs. A
        // directory with two empty masks ends at OtherOs too.
        return (entry->family & bit) != 0 ? PlatformFit::OsFamily : PlatformFit::OtherOs;
    }
    // Also 64 bits wide, though the CPU sets need fewer, because the table stores both kinds in
    // fields of the same type.
    const std::uint64_t bit = std::uint64_t{1} << static_cast<unsigned>(target.cpu);
    if ((entry->own & bit) != 0) {
        return PlatformFit::Cpu;
    }
    return (entry->family & bit) != 0 ? PlatformFit::CpuFamily : PlatformFit::OtherCpu;
}

// Combines the fits of the parts of a path. A directory of another OS outweighs one of another
// CPU, and either outweighs a match, however close. Otherwise the closest match wins, which relies
// on PlatformFit listing closer fits first and Shared after them.
PlatformFit PathFit(Target target, std::string_view path) {
    PlatformFit best = PlatformFit::Shared;
    bool otherCpu = false;
    while (!path.empty()) {
        // Accepts both separators, also mixed in one path. As in AddList, the min makes the last
        // part end at the end of the path.
        const std::size_t end = std::min(path.find_first_of("/\\"), path.size());
        const std::string_view part = path.substr(0, end);
        // Must come before the checks below, because they can continue the loop, and an
        // unshortened path would then never end.
        path.remove_prefix(std::min(end + 1, path.size()));
        // Leading, doubled and trailing separators give empty parts, which name no directory.
        if (part.empty()) {
            continue;
        }
        const PlatformFit fit = DirectoryFit(target, part);
        if (fit == PlatformFit::OtherOs) {
            return PlatformFit::OtherOs;
        }
        // Only remembered, not returned, since a later part may still be OtherOs, which takes
        // precedence.
        if (fit == PlatformFit::OtherCpu) {
            otherCpu = true;
        } else if (fit < best) {
            best = fit;
        }
    }
    // For i386-linux, "rtl/unix/x86_64" gives Shared, OsFamily and OtherCpu, so the result is
    // OtherCpu in spite of the fitting OS. An empty path is Shared.
    return otherCpu ? PlatformFit::OtherCpu : best;
}

}  // namespace codeglow::pascal
