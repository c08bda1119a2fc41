#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The platform a tree is published for, as Free Pascal 3.2.2 names it ("x86_64-linux"):
// the defines its compiler sets, and which directories of a source tree hold code for it.
namespace codeglow::pascal {

/// The processors of fpc 3.2.2 that have targets, named as its -P option takes them
/// (compiler/systems.pas, cpu2str): i386 m68k powerpc sparc x86_64 mips arm powerpc64 avr
/// mipsel jvm i8086 aarch64 sparc64. ("mips" is big-endian MIPS.)
enum class Cpu : std::uint8_t {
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
    Sparc64,
};

/// The operating systems of fpc 3.2.2, named as its -T option takes them (the short names
/// of compiler/systems/i_*.pas, in lower case).
enum class Os : std::uint8_t {
    Linux,
    Go32v2,
    Win32,
    Os2,
    FreeBsd,
    BeOs,
    NetBsd,
    Amiga,
    Atari,
    Solaris,
    Netware,
    OpenBsd,
    Wdosx,
    PalmOs,
    MacOsClassic,
    Darwin,
    Emx,
    Watcom,
    MorphOs,
    Netwlibc,
    Win64,
    WinCe,
    Gba,
    Nds,
    Embedded,
    Symbian,
    Haiku,
    IPhoneSim,
    Aix,
    Java,
    Android,
    NativeNt,
    MsDos,
    Wii,
    Aros,
    DragonFly,
    Win16,
    Ios,
    Linux6432,
};

/// A processor and an operating system that fpc 3.2.2 has a target for.
struct Target {
    Cpu cpu = Cpu::X86_64;
    Os os = Os::Linux;
    friend bool operator==(const Target&, const Target&) = default;
};

/// What codeglow-site publishes for unless --target names another.
inline constexpr Target kDefaultTarget{Cpu::X86_64, Os::Linux};

/// Every target of fpc 3.2.2 (the 83 that its compilers register with RegisterTarget), in
/// the order of compiler/systems.inc.
std::span<const Target> KnownTargets();

/// Reads "CPU-OS" in any letter case ("x86_64-linux", "i386-Win32", "arm-wince"). False,
/// with target unchanged, for a CPU or OS fpc does not know or a pair it has no target for
/// ("x86_64-go32v2", "x86_64", "x86_64-", "-linux").
bool ParseTarget(std::string_view text, Target& target);

/// "x86_64", "i386", "mipsel", ...: the name ParseTarget reads.
std::string_view CpuName(Cpu cpu);

/// "linux", "win64", "macosclassic", "iphonesim", ...: the name ParseTarget reads.
std::string_view OsName(Os os);

/// "x86_64-linux".
std::string TargetName(Target target);

/// The defines in force at the start of a source when fpc 3.2.2 compiles it for target,
/// sorted, upper case, with a value where the compiler gives one ("FPC_FULLVERSION:=30202"):
/// ready for StartConditionals. They are those of compiler/options.pas for a compiler
/// given -P and -T only: the compiler's default CPU and FPU type for the target (no -Cp,
/// -Cf), no configuration file and no -d, console application, static linking, a native
/// compile (so no FPC_CROSSCOMPILING). arm-linux is the armel (EABI, soft float) target
/// that a compiler built without -dFPC_ARMHF makes. The FPC_HAS_FEATURE_ names are
/// included: every feature but those the target lacks (compiler/options.pas); the compiler
/// defines them on loading the system unit, from the first token after the heading
/// ("interface", or "uses" in a program) and, in the system unit itself, from the start.
///
/// For x86_64-linux they are, as `fpc -va` prints them for Debian's fpc 3.2.2 (with its
/// fpc.cfg, which adds none):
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
///   FPC_HAS_FEATURE_VARIANTS FPC_HAS_FEATURE_WIDESTRINGS
///   FPC_HAS_INDIRECT_ENTRY_INFORMATION FPC_HAS_INTERNAL_ABS_INT64
///   FPC_HAS_INTERNAL_ABS_LONG FPC_HAS_INTERNAL_BSF FPC_HAS_INTERNAL_BSR
///   FPC_HAS_INTERNAL_ROX FPC_HAS_INTERNAL_SAR FPC_HAS_MEMBAR FPC_HAS_OPERATOR_ENUMERATOR
///   FPC_HAS_RESSTRINITS FPC_HAS_RIP_RELATIVE FPC_HAS_TYPE_DOUBLE FPC_HAS_TYPE_EXTENDED
///   FPC_HAS_TYPE_SINGLE FPC_HAS_UNICODESTRING FPC_HAS_WINLIKERESOURCES FPC_LINK_STATIC
///   FPC_LITTLE_ENDIAN FPC_PATCH:=2 FPC_RELEASE:=2 FPC_RTTI_PACKSET1 FPC_SETBASE_USED
///   FPC_STACKALIGNMENT:=16 FPC_STATICRIPFIXED FPC_VARIANTCOPY_FIXED FPC_VERSION:=3
///   FPC_WIDESTRING_EQUAL_UNICODESTRING FPUSSE64 HASUNIX INTERNAL_BACKTRACE LINUX REGCALL
///   STR_CONCAT_PROCS UNIX VER3 VER3_2 VER3_2_2
std::vector<std::string> TargetDefines(Target target);

/// How a directory of a source tree fits a target, best first: the directory of the
/// target's own OS, of its OS family, of its own CPU, of its CPU family, a shared one, and
/// two that never fit: another CPU's and another OS's. A unit defined in several
/// directories is best taken from the one that fits best, and never from another
/// platform's.
enum class PlatformFit : std::uint8_t { Os, OsFamily, Cpu, CpuFamily, Shared, OtherCpu, OtherOs };

/// True for the fits of code that is compiled for the target: all but OtherCpu and OtherOs.
constexpr bool Fits(PlatformFit fit) {
    return fit < PlatformFit::OtherCpu;
}

/// How the directory named name (one path component, any letter case) fits target, by the
/// names Free Pascal's tree gives its platform directories (rtl/Makefile.fpc, the fpmake.pp
/// of the packages, compiler/Makefile.fpc):
/// - an OS: linux, win32, win64, go32v2, darwin, amiga, ..., and macos (Classic Mac OS),
///   macosx (darwin), qnx and go32v1 (no targets any more: always another OS's). Some
///   serve a kindred OS too: darwin is also iOS's and iPhoneSim's own (rtl/Makefile.fpc
///   builds them there), win32 WDOSX's; and at the family level linux is Android's
///   (rtl/android uses rtl/linux), win32 Win64's (packages put Win64 code in src/win32),
///   os2 EMX's, amiga MorphOS's.
/// - an OS family: unix (linux, android, linux6432, the BSDs, darwin, iphonesim, ios,
///   solaris, aix, beos, haiku: fpmkunit's AllUnixOSes), bsd (freebsd, netbsd, openbsd,
///   dragonfly, darwin, iphonesim, ios), win and winall (win32, win64, wince), amicommon
///   (amiga, morphos, aros), os2commn (os2, emx), netwcomn (netware, netwlibc), dos
///   (go32v2, as packages/ptc has it).
/// - a CPU: i386, x86_64, arm, aarch64, powerpc, powerpc64, m68k, sparc, sparc64, mips,
///   mipsel, avr, jvm, i8086, and some with no 3.2.2 target (always another CPU's): wasm,
///   wasm32, riscv, riscv32, riscv64, xtensa, z80, mips64, mips64el, loongarch64, alpha,
///   ia64.
/// - a CPU family: x86 (i386, x86_64, i8086: compiler/x86, rtl/darwin/x86), ppcgen
///   (powerpc, powerpc64), sparcgen (sparc, sparc64), and mips for mipsel (mipsel's
///   compiler is built from compiler/mips and its RTL includes rtl/mips).
/// - anything else is shared: inc, objpas, src, unix98, ...
PlatformFit DirectoryFit(Target target, std::string_view name);

/// How a directory path relative to the tree's root ("rtl/unix", "rtl/linux/x86_64",
/// "packages/rtl-console/src/win"; "/" or "\" between the parts) fits target. Every part
/// is looked at: when one names another OS the path is OtherOs, else when one names
/// another CPU it is OtherCpu, else the best fit among its parts decides, so
/// "rtl/linux/x86_64" is Os for x86_64-linux (not Cpu, which would rank it below
/// "rtl/unix"), OtherCpu for i386-linux and OtherOs for x86_64-freebsd. A path with no
/// platform-named part is Shared.
PlatformFit PathFit(Target target, std::string_view path);

}  // namespace codeglow::pascal
