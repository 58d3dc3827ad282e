// Helpers shared by the crossing tests: the crossings the documented examples talk about,
// temporary folders, whole-file reads and the messages of errors.
#pragma once

#include "tests/support/Crossings.h"
#include "tests/support/Errors.h"
#include "tests/support/Files.h"
#include "tests/support/StartupReport.h"
