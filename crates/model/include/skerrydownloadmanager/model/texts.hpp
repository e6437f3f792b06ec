#pragma once
// The short texts of the download list: sizes, rates, durations, stamps and dates, and the
// small file and address queries the list's windows share.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_engine/url/url.hpp"
#include "skerrydownloadmanager/clock/clock.hpp"
#include "skerrydownloadmanager/model/item.hpp"

namespace jvr_engine::download {
struct Snapshot;
}

namespace skerrydownloadmanager::model {

// The interface language is exactly "en": fixed forms with plain digits.
bool english();

// "1.50 MB", "1023 Bytes"; binary units.
std::string size(std::uint64_t bytes);
// The list's size cells: in English two spaces before the unit.
std::string size_list(std::uint64_t bytes);
// The progress window's sizes: three decimals, KB below 1 MB.
std::string size3(std::uint64_t bytes);
// The size as a dialog shows it: the list's text with its first space doubled.
std::string dialog_size(std::uint64_t bytes);
// The rule for a size text; a text without a space stays as it is.
std::string dialog_size(std::string_view size_text);
// "512.000 KB/sec", "1.000 MB/sec".
std::string rate(double bytes_per_second);
// "1 hour(s) 0 min", "1 min 0 sec", "5 sec".
std::string time(double seconds);
// The value with `decimals` digits in the region's format, isolated, in the translated unit
// template's "{n}".
std::string unit(double value, std::uint16_t decimals, std::string_view templ);

// "%b %d %H:%M:%S %Y" with English months: the stamps the list file keeps.
std::string stamp_text(const clock::LocalTime& at);
// A stamp read back; none unless the whole text is one valid local date and time.
std::optional<clock::LocalTime> stamp_time(std::string_view text);
// The date and time of the list's date columns.
std::string when_text(const clock::LocalTime& at);
// when_text of a stamp that reads, else the stamp as stored.
std::string date_text(std::string_view stamp);

// "Checking {percent}".
std::string checking(std::string_view percent);

// Every byte of the run is in: verifying, merging, finishing, or downloading a known size of
// at least one byte in full with no connection still connecting or receiving.
bool every_byte_in(const jvr_engine::download::Snapshot& snapshot);

// A complete download whose file went away while its folder is still there.
bool finished_file_gone(Status status, const std::filesystem::path& path);

// A typed address; a host name with a dot and no scheme becomes an https address.
std::expected<jvr_engine::url::Url, jvr_engine::url::UrlError> parse_address(std::string_view text);

}  // namespace skerrydownloadmanager::model
