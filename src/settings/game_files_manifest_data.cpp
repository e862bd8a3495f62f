// The manifest document of data/, assembled into the program as it stands. The assembler finds
// it through the include path of src/; rebuild this file after regenerating the document.
#include <string_view>

#include "settings/game_files.hpp"

// COFF has no section stack: return to .text there instead of popping back.
#ifdef _WIN32
#define VELMO_RODATA ".section .rdata,\"dr\"\n"
#define VELMO_BACK ".text\n"
#else
#define VELMO_RODATA ".section .rodata\n"
#define VELMO_BACK ".previous\n"
#endif

asm(VELMO_RODATA
    ".balign 16\n"
    "velmo_game_files_manifest_begin:\n"
    ".incbin \"../data/game_files_manifest.json\"\n"
    "velmo_game_files_manifest_end:\n"
    ".byte 0\n"
    ".globl velmo_game_files_manifest_begin\n"
    ".globl velmo_game_files_manifest_end\n"
    VELMO_BACK);

extern "C" const char velmo_game_files_manifest_begin[];
extern "C" const char velmo_game_files_manifest_end[];

namespace velmo {

std::string_view game_files_manifest_json() {
  return std::string_view(velmo_game_files_manifest_begin,
                          static_cast<size_t>(velmo_game_files_manifest_end -
                                              velmo_game_files_manifest_begin));
}

}  // namespace velmo
