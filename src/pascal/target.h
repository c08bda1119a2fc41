#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The platform a tree is published for, as Free Pascal 3.2.2 names and defines it, and
// which directories of a source tree hold that platform's code.
namespace codeglow::pascal {

/// The processors, as fpc's -P option names them ("mips" is big-endian MIPS).
enum class TargetCpu : std::uint8_t {
    I386,
    M68k,
    PowerPc,
    Sparc,
    X86_64,
    Mips,
    Arm,
    PowerPc64,
    Avr,
    MipsEl,
    Jvm,
    I8086,
    AArch64,
    Sparc64
};

/// The operating systems, as fpc's -T option names them.
enum class TargetOs : std::uint8_t {
    Aix,
    Amiga,
    Android,
    Aros,
    Atari,
    BeOs,
    Darwin,
    DragonFly,
    Embedded,
    Emx,
    FreeBsd,
    Gba,
    Go32v2,
    Haiku,
    IPhoneSim,
    Ios,
    Java,
    Linux,
    Linux6432,
    MacOsClassic,
    MorphOs,
    MsDos,
    NativeNt,
    Nds,
    NetBsd,
    Netware,
    Netwlibc,
    OpenBsd,
    Os2,
    PalmOs,
    Solaris,
    Symbian,
    Watcom,
    Wdosx,
    Wii,
    Win16,
    Win32,
    Win64,
    WinCe
};

/// A processor and an operating system that fpc compiles for together.
struct Target {
    TargetCpu cpu = TargetCpu::X86_64;
    TargetOs os = TargetOs::Linux;
};

/// True when a and b are the same target.
constexpr bool operator==(const Target& a, const Target& b) {
    return a.cpu == b.cpu && a.os == b.os;
}

/// Reads "CPU-OS" ("x86_64-linux", "i386-go32v2", in any letter case) into target. False,
/// and target unchanged, for a CPU or OS fpc does not know, or a pair it has no target for
/// ("x86_64-win32", "i386-win64").
bool ParseTarget(std::string_view text, Target& target);

/// The -P name of cpu ("x86_64").
std::string_view CpuName(TargetCpu cpu);

/// The -T name of os ("linux").
std::string_view OsName(TargetOs os);

/// "CPU-OS", as ParseTarget reads it ("x86_64-linux").
std::string TargetName(const Target& target);

/// The defines fpc 3.2.2 sets for a target, in upper case and sorted, a define with a value
/// written as fpc's -d takes it ("FPC_FULLVERSION:=30202"); empty for a pair that is no
/// target. They are those of the compiler's defaults: no -d, -M or -Cp option and no
/// fpc.cfg (mode Fpc; StartConditionals adds another mode's defines). For x86_64-linux, as
/// "fpc -n -vc" lists them:
///
///   CONSOLE CPU64 CPUAMD64 CPUATHLON64 CPUINT64 CPUX64 CPUX86_64 CPUX86_HAS_CMOV
///   CPUX86_HAS_SSE2 CPUX86_HAS_SSEUNIT ENDIAN_LITTLE FPC FPC_ABI_DEFAULT
///   FPC_DYNARRAYCOPY_FIXED FPC_FULLVERSION:=30202 FPC_HAS_CEXTENDED FPC_HAS_CONSTREF
///   FPC_HAS_CPSTRING FPC_HAS_FEATURE_ANSISTRINGS FPC_HAS_FEATURE_CLASSES
///   FPC_HAS_FEATURE_COMMANDARGS FPC_HAS_FEATURE_CONSOLEIO FPC_HAS_FEATURE_DYNARRAYS
///   FPC_HAS_FEATURE_DYNLIBS FPC_HAS_FEATURE_EXCEPTIONS FPC_HAS_FEATURE_EXITCODE
///   FPC_HAS_FEATURE_FILEIO FPC_HAS_FEATURE_HEAP FPC_HAS_FEATURE_INITFINAL
///   FPC_HAS_FEATURE_OBJECTIVEC1 FPC_HAS_FEATURE_OBJECTS FPC_HAS_FEATURE_PROCESSES
///   FPC_HAS_FEATURE_RANDOM FPC_HAS_FEATURE_RESOURCES FPC_HAS_FEATURE_RTTI
///   FPC_HAS_FEATURE_SOFTFPU FPC_HAS_FEATURE_STACKCHECK FPC_HAS_FEATURE_SUPPORT
///   FPC_HAS_FEATURE_TEXTIO FPC_HAS_FEATURE_THREADING FPC_HAS_FEATURE_UNICODESTRINGS
///   FPC_HAS_FEATURE_VARIANTS FPC_HAS_FEATURE_WIDESTRINGS FPC_HAS_INDIRECT_ENTRY_INFORMATION
///   FPC_HAS_INTERNAL_ABS_INT64 FPC_HAS_INTERNAL_ABS_LONG FPC_HAS_INTERNAL_BSF
///   FPC_HAS_INTERNAL_BSR FPC_HAS_INTERNAL_ROX FPC_HAS_INTERNAL_SAR FPC_HAS_MEMBAR
///   FPC_HAS_OPERATOR_ENUMERATOR FPC_HAS_RESSTRINITS FPC_HAS_RIP_RELATIVE
///   FPC_HAS_TYPE_DOUBLE FPC_HAS_TYPE_EXTENDED FPC_HAS_TYPE_SINGLE FPC_HAS_UNICODESTRING
///   FPC_HAS_WINLIKERESOURCES FPC_LINK_STATIC FPC_LITTLE_ENDIAN FPC_PATCH:=2
///   FPC_RELEASE:=2 FPC_RTTI_PACKSET1 FPC_SETBASE_USED FPC_STACKALIGNMENT:=16
///   FPC_STATICRIPFIXED FPC_VARIANTCOPY_FIXED FPC_VERSION:=3
///   FPC_WIDESTRING_EQUAL_UNICODESTRING FPUSSE64 HASUNIX INTERNAL_BACKTRACE LINUX REGCALL
///   STR_CONCAT_PROCS UNIX VER3 VER3_2 VER3_2_2
///
/// The FPC_HAS_FEATURE_ ones (all features but those the target lacks) come with the
/// system unit, so the compiler has them from a source's uses clause on. Left out because
/// they depend on where or how the compiler runs rather than on the target:
/// FPC_CROSSCOMPILING and FPC_CPUCROSSCOMPILING; and for processors other than i386,
/// x86_64 and i8086, the defines of the default processor and FPU subtype (CPUARMV4,
/// FPUSOFT, CPUM68K_HAS_..., FPC_HAS_INTERNAL_BSF on arm, FPC_DOUBLE_HILO_SWAPPED), which
/// follow -Cp, -Cf and how the compiler was built. arm-linux is the armel target (EABI,
/// soft float) of a compiler built without FPC_ARMHF.
std::vector<std::string> TargetDefines(const Target& target);

/// What a directory of a source tree holds, for a target, by its name. The enumerators go
/// in the order a unit or include file defined in several directories is looked for: the
/// target's own OS, its OS family, its CPU, its CPU family, then shared code; another
/// platform's only when the target has none.
enum class PlatformFit : std::uint8_t {
    OwnOs,      ///< the target's OS ("linux", "win64"; "macos" for macosclassic)
    OsFamily,   ///< a family the target's OS belongs to ("unix", "bsd", "win", "amicommon")
    OwnCpu,     ///< the target's processor ("x86_64")
    CpuFamily,  ///< a family the target's processor belongs to ("x86", "ppcgen", "sparcgen")
    Shared,     ///< no platform's ("inc", "objpas", "src", any other name)
    OtherCpu,   ///< another processor's, or its family's ("arm"; "x86" for aarch64)
    OtherOs,    ///< another OS's, or its family's ("win32"; "unix" for win64)
};

/// The fit of one directory name (in any letter case) for target. The names are those of
/// Free Pascal's trees: an OS's -T name (also "macos" for macosclassic, "macosx" for
/// darwin, and OSes fpc 3.2.2 no longer or not yet compiles for, such as "qnx" and "wasi");
/// the families "unix" (linux, the BSDs, darwin, iphonesim, ios, solaris, haiku, beos, aix,
/// android), "bsd" (the BSDs, darwin, iphonesim, ios), "win" (win32, win64, wince),
/// "amicommon" (amiga, morphos, aros), "os2commn" (os2, emx), "netwcomn" (netware,
/// netwlibc), "dos" (go32v2, msdos, watcom), and the OS names that serve others too ("linux"
/// for android and linux6432, "darwin" for ios and iphonesim, "os2" for emx, "win32" for
/// win64, "beos" for haiku); a CPU's -P name, "mipseb", or one fpc 3.2.2 has no target for
/// ("riscv64", "wasm32", "z80", "xtensa", ...); the CPU families "x86" (i386, x86_64,
/// i8086), "ppcgen" (powerpc, powerpc64), "sparcgen" (sparc, sparc64), "mips" (also
/// mipsel). The JVM targets have no OS family.
PlatformFit FitOfDirectoryName(const Target& target, std::string_view name);

/// The fit of a directory path ("rtl/linux/x86_64", "packages/rtl-console/src/win"; "/" or
/// "\" between the parts) for target. A path with a part that is another platform's is
/// that platform's (the deepest such part says which: "rtl/darwin/x86" is OtherOs for
/// x86_64-linux); otherwise the closest fit of any part decides ("rtl/linux/x86_64" is
/// OwnOs for x86_64-linux, "rtl/darwin/x86" OwnOs for x86_64-darwin, "rtl/unix" OsFamily,
/// "rtl/inc" Shared).
PlatformFit FitOfPath(const Target& target, std::string_view path);

/// True for OtherCpu and OtherOs: the directory holds code the target does not compile.
constexpr bool IsOtherPlatform(PlatformFit fit) {
    return fit == PlatformFit::OtherCpu || fit == PlatformFit::OtherOs;
}

}  // namespace codeglow::pascal
