// The one POSIX call the shared test support makes that the Windows C library lacks.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif
// Replaces the trailing XXXXXX of the template and creates that folder; null on failure.
char* mkdtemp(char* name_template);
#ifdef __cplusplus
}
#endif
