// Test-only look at the theme data from outside the test process.
//   --builtins            every embedded theme loaded with its problems; exit 1 on any
//   --select ID           the theme ID (an id or a file path; "native" for the system look)
//   --list                the theme list of the themes folder
//   --role KEY [--dark]   one role of the selected theme (classic without --select)
//   --window [FLAGS]      a window that follows the look while it runs (window.hpp)

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_toolkit/context.hpp"
#include "skerrydownloadmanager/lookwatch/lookwatch.hpp"
#include "skerrydownloadmanager/theme/native.hpp"
#include "skerrydownloadmanager/theme/palette.hpp"
#include "skerrydownloadmanager/theme/themefile.hpp"
#include "window.hpp"

namespace {

namespace palette = skerrydownloadmanager::palette;
namespace themefile = skerrydownloadmanager::themefile;
namespace native = skerrydownloadmanager::native;
namespace lookwatch = skerrydownloadmanager::lookwatch;

int builtins() {
  int problems = 0;
  for (const auto& file : themefile::embedded()) {
    const auto loaded = themefile::builtin_loaded(file.id, file.text);
    if (!loaded) {
      std::cout << "refused\t" << loaded.error() << '\n';
      ++problems;
      continue;
    }
    std::cout << loaded->theme.id << '\t' << loaded->theme.name << '\n';
    for (const auto& p : loaded->problems)
      std::cout << "problem\t" << p << '\n';
    problems += static_cast<int>(loaded->problems.size());
  }
  return problems == 0 ? 0 : 1;
}

int list() {
  for (const auto& e : themefile::list_in(themefile::dir(), themefile::pywal_file())) {
    std::cout << e.id << '\t' << e.name << '\t' << (e.path ? e.path->string() : "") << '\n';
  }
  return 0;
}

void print_theme(const palette::Theme& t) {
  std::cout << "id\t" << t.id << "\nname\t" << t.name << '\n';
  for (std::size_t i = 0; i < palette::kRoleCount; ++i) {
    const auto role = static_cast<palette::Role>(i);
    std::cout << palette::role_key(role) << '\t' << palette::to_hex(t.light[role]) << '\t'
              << palette::to_hex(t.dark[role]) << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  std::optional<std::string> select, role;
  bool dark = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto a = args[i];
    if (a == "--builtins") return builtins();
    if (a == "--list") return list();
    if (a == "--window") return theme_probe::run_window(argc - 2 - int(i), argv + 2 + i);
    if (a == "--dark") {
      dark = true;
    } else if ((a == "--select" || a == "--role") && i + 1 < args.size()) {
      (a == "--select" ? select : role) = std::string(args[++i]);
    } else {
      std::cerr << "theme-probe: unknown argument " << a << '\n';
      return 2;
    }
  }

  palette::Theme theme = palette::classic();
  if (select == "native") {
    const tk::Context context;
    theme = native::theme(native::with_overrides(lookwatch::system(context)));
  } else if (select) {
    auto read = themefile::read(*select);
    if (!read.loaded) {
      std::cout << "refused\t" << read.loaded.error() << '\n';
      return 1;
    }
    for (const auto& p : read.loaded->problems)
      std::cout << "problem\t" << p << '\n';
    theme = std::move(read.loaded->theme);
  }
  if (role) {
    const auto c = (dark ? theme.dark : theme.light).role(*role);
    if (!c) {
      std::cerr << "theme-probe: no role " << *role << '\n';
      return 2;
    }
    std::cout << palette::to_hex(*c) << '\n';
    return 0;
  }
  print_theme(theme);
  return 0;
}
