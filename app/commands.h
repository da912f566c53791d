// The tarvox command's subcommands, one file each; main.cpp only picks one by its name.
#pragma once

#include "app/options.h"

namespace app {

int fly(const Args &a);
int snapshot(const Args &a);
int bench(const Args &a);
int labels(const Args &a);
int chaos(const Args &a);
int serve(const Args &a);
int logbook(const Args &a);
int help(const Args &a);

}  // namespace app
