// icon-forge MASTERS OUT: writes the drawn icon sets from one line-art master per key (black
// strokes on the 24-unit grid): "metro" as white SVGs, "luna", "aero" and "aqua" as PNGs in
// each look's strokes. Run by scripts/forge-icon-sets.sh; its output is checked in.
#include <stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "jvr_toolkit/images.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStroke = R"(stroke="#000000")";

struct Look {
  std::string_view name;
  std::string_view start, end;  // the strokes' gradient, top left to bottom right
  std::string_view width;
  std::string_view glow;  // a wider stroke under the drawing; empty for none
};

constexpr Look kLooks[] = {
    {"luna", "#5cb84a", "#1f5fc4", "2", ""},
    {"aero", "#6fd0f6", "#1462b0", "1.75",
     R"(stroke="#ffffff" stroke-opacity="0.55" stroke-width="3.5")"},
    {"aqua", "#9fb4cf", "#3b587c", "1.75",
     R"(stroke="#1b2a40" stroke-opacity="0.18" stroke-width="3")"},
};

bool is_window_button(std::string_view key) {
  return key == "ui-minimize" || key == "ui-maximize" || key == "ui-restore" || key == "ui-close";
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The drawing between the root element's tags.
std::pair<std::string, std::string> split(const std::string& svg) {
  const auto open_end = svg.find('>') + 1;
  const auto close = svg.rfind("</svg>");
  return {svg.substr(0, open_end), svg.substr(open_end, close - open_end)};
}

std::string in_look(const std::string& master, const Look& look) {
  auto [root, drawing] = split(master);
  root = replaced(root, kStroke, R"x(stroke="url(#g)")x");
  root =
      replaced(root, R"(stroke-width="1.5")", "stroke-width=\"" + std::string(look.width) + "\"");
  std::string out = root;
  out += R"(<defs><linearGradient id="g" gradientUnits="userSpaceOnUse" x1="2" y1="2" x2="22" )";
  out += R"(y2="22"><stop offset="0" stop-color=")" + std::string(look.start) +
         R"("/><stop offset="1" stop-color=")" + std::string(look.end) +
         R"("/></linearGradient></defs>)";
  if (!look.glow.empty()) out += "<g " + std::string(look.glow) + ">" + drawing + "</g>";
  return out + drawing + "</svg>";
}

bool write_png(const fs::path& path, const std::string& svg, std::uint32_t size) {
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size());
  const auto image = tk::decode_image(bytes, tk::ImageSize{size, size});
  if (!image) {
    std::fprintf(stderr, "icon-forge: %s: %s\n", path.c_str(), image.error().c_str());
    return false;
  }
  fs::create_directories(path.parent_path());
  return stbi_write_png(path.c_str(), int(image->width), int(image->height), 4, image->rgba.data(),
                        int(image->width) * 4) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: icon-forge MASTERS OUT\n");
    return 2;
  }
  const fs::path masters = argv[1], out = argv[2];
  bool ok = true;
  for (const auto& entry : fs::directory_iterator(masters)) {
    if (entry.path().extension() != ".svg") continue;
    const std::string key = entry.path().stem().string();
    const std::string master = read(entry.path());
    // "metro": white line art at 16 and 24; the tray button as a symbolic PNG at every size.
    if (key == "ui-to-tray") {
      for (const std::uint32_t size : {16u, 24u, 32u, 48u})
        ok &=
            write_png(out / "metro" / std::to_string(size) / (key + "-symbolic.png"), master, size);
    } else {
      const std::string white = replaced(master, kStroke, R"(stroke="#ffffff")");
      write(out / "metro/16" / (key + ".svg"), white);
      if (key != "tb-start-queue" && key != "ft-disk-image")
        write(out / "metro/24" / (key + ".svg"), white);
    }
    if (is_window_button(key)) continue;  // the colour looks draw their own title bars
    for (const Look& look : kLooks)
      for (const std::uint32_t size : {16u, 24u, 32u, 48u})
        ok &= write_png(out / look.name / std::to_string(size) / (key + ".png"),
                        in_look(master, look), size);
  }
  return ok ? 0 : 1;
}
