#include <algorithm>

#include "jvr_ipc/command.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_ipc {
namespace {

using kiln_text::ascii_lower;

bool is_torrent_or_magnet(std::string_view arg) {
  std::string lower = ascii_lower(arg);
  return lower.starts_with("magnet:") || lower.ends_with(".torrent");
}

std::string switch_word(std::string_view arg) {
  return ascii_lower(arg.substr(std::min(arg.find_first_not_of("/-"), arg.size())));
}

// The command of the arguments, and the first argument that neither the command's switches nor
// the program's own took.
struct Read {
  Command command;
  bool taken = false;
  std::optional<std::string> untaken;
};

Read read(const std::vector<std::string>& args, std::span<const OwnSwitch> own) {
  Read out;
  Command& c = out.command;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    const std::string word = switch_word(arg);
    // A switch with a value takes the next argument whatever it is; none leaves it empty.
    auto next = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (word == "startup") {
      c.startup = true;
    } else if (word == "exit") {
      c.exit = true;
    } else if (word == "show") {
      // The window's name is read in any case; what follows its ':' (a path, a page) is kept.
      if (auto v = next()) {
        const std::size_t colon = std::min(v->find(':'), v->size());
        c.show = ascii_lower(std::string_view(*v).substr(0, colon)) + v->substr(colon);
      }
    } else if (word == "a") {
      c.later = true;
    } else if (word == "d") {
      c.url = next();
    } else if (word == "f") {
      c.name = next();
    } else if (word == "n") {
      c.silent = true;
    } else if (word == "p") {
      c.dir = next();
    } else if (word == "s") {
      c.start_queue = true;
    } else if (word == "h" || word == "q") {
    } else if (is_torrent_or_magnet(arg)) {
      c.url = std::string(arg);
    } else {
      const auto mine = std::ranges::find(own, std::string_view(word), &OwnSwitch::word);
      if (mine == own.end()) {
        if (!out.untaken) out.untaken = std::string(arg);
      } else if (mine->value) {
        (void)next();
      }
      continue;
    }
    out.taken = true;
  }
  return out;
}

}  // namespace

std::optional<Command> parse_args(const std::vector<std::string>& args) {
  Read done = read(args, {});
  if (!done.taken) return std::nullopt;
  return std::move(done.command);
}

std::optional<std::string> untaken_arg(const std::vector<std::string>& args,
                                       std::span<const OwnSwitch> own) {
  return read(args, own).untaken;
}

}  // namespace jvr_ipc
