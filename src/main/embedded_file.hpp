// A document of data/ assembled into the program as it stands. The assembler finds the file
// through the include path of src/, so the path is given as "../data/<name>".
//
//   VELMO_EMBED_FILE(velmo_thing, "../data/thing.json")
//   std::string_view text = VELMO_EMBEDDED_TEXT(velmo_thing);
#pragma once

#include <cstddef>
#include <string_view>

// COFF has no section stack: return to .text there instead of popping back.
#ifdef _WIN32
#define VELMO_RODATA ".section .rdata,\"dr\"\n"
#define VELMO_BACK ".text\n"
#else
#define VELMO_RODATA ".section .rodata\n"
#define VELMO_BACK ".previous\n"
#endif

#define VELMO_EMBED_FILE(sym, path)                                       \
  asm(VELMO_RODATA ".balign 16\n" #sym "_begin:\n"                        \
      ".incbin \"" path "\"\n" #sym "_end:\n"                             \
      ".byte 0\n"                                                         \
      ".globl " #sym "_begin\n"                                           \
      ".globl " #sym "_end\n" VELMO_BACK);                                \
  extern "C" const char sym##_begin[];                                    \
  extern "C" const char sym##_end[]

#define VELMO_EMBEDDED_TEXT(sym) \
  std::string_view(sym##_begin, static_cast<std::size_t>(sym##_end - sym##_begin))
