#pragma once
// The keys of the answers' records, spelled once for their writer and their reader. Each
// record's kAll lists the keys its reader builds.

#include <array>
#include <string_view>

namespace jvr_ipc::api::keys {

namespace error {
inline constexpr std::string_view kError = "error";
inline constexpr std::string_view kCode = "code";
inline constexpr std::array kAll{kError, kCode};
}  // namespace error

namespace skipped {
inline constexpr std::string_view kId = "id";
inline constexpr std::string_view kWhy = "why";
inline constexpr std::array kAll{kId, kWhy};
}  // namespace skipped

namespace act {
inline constexpr std::string_view kDone = "done";
inline constexpr std::string_view kSkipped = "skipped";
}  // namespace act

namespace add {
inline constexpr std::string_view kId = "id";
inline constexpr std::string_view kPending = "pending";
inline constexpr std::array kAll{kId, kPending};
}  // namespace add

namespace api_on {
inline constexpr std::string_view kApi = "api";
inline constexpr std::array kAll{kApi};
}  // namespace api_on

namespace pairing {
inline constexpr std::string_view kCode = "code";
inline constexpr std::string_view kMinutes = "minutes";
inline constexpr std::string_view kUrls = "urls";
inline constexpr std::string_view kQr = "qr";
inline constexpr std::array kAll{kCode, kMinutes, kUrls, kQr};
}  // namespace pairing

namespace download {
inline constexpr std::string_view kId = "id";
inline constexpr std::string_view kFile = "file";
inline constexpr std::string_view kUrl = "url";
inline constexpr std::string_view kPath = "path";
inline constexpr std::string_view kStatus = "status";
inline constexpr std::string_view kSize = "size";
inline constexpr std::string_view kDownloaded = "downloaded";
inline constexpr std::string_view kSpeed = "speed";
inline constexpr std::string_view kAdded = "added";
inline constexpr std::string_view kCategory = "category";
inline constexpr std::string_view kError = "error";
inline constexpr std::array kAll{kId,         kFile,  kUrl,   kPath,     kStatus, kSize,
                                 kDownloaded, kSpeed, kAdded, kCategory, kError};
}  // namespace download

namespace queue {
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kRunning = "running";
inline constexpr std::string_view kIds = "ids";
inline constexpr std::array kAll{kName, kRunning, kIds};
}  // namespace queue

namespace category {
inline constexpr std::string_view kKey = "key";
inline constexpr std::string_view kName = "name";
inline constexpr std::array kAll{kKey, kName};
}  // namespace category

namespace list {
inline constexpr std::string_view kDownloads = "downloads";
inline constexpr std::string_view kSpeed = "speed";
inline constexpr std::string_view kQueues = "queues";
inline constexpr std::string_view kCategories = "categories";
inline constexpr std::string_view kFree = "free";
inline constexpr std::string_view kTurnOff = "turn_off";
}  // namespace list

namespace turn_off {
inline constexpr std::string_view kAction = "action";
inline constexpr std::string_view kSeconds = "seconds";
inline constexpr std::string_view kForce = "force";
inline constexpr std::array kAll{kAction, kSeconds, kForce};
}  // namespace turn_off

namespace choice {
inline constexpr std::string_view kLabel = "label";
inline constexpr std::string_view kExt = "ext";
inline constexpr std::string_view kSize = "size";
inline constexpr std::string_view kAudio = "audio";
inline constexpr std::string_view kHeight = "height";
inline constexpr std::string_view kFps = "fps";
inline constexpr std::string_view kKbps = "kbps";
inline constexpr std::string_view kOriginal = "original";
inline constexpr std::string_view kCodec = "codec";
inline constexpr std::string_view kRange = "range";
inline constexpr std::string_view kApprox = "approx";
inline constexpr std::array kAll{kLabel, kExt,      kSize,  kAudio, kHeight, kFps,
                                 kKbps,  kOriginal, kCodec, kRange, kApprox};
}  // namespace choice

namespace notice {
inline constexpr std::string_view kText = "text";
inline constexpr std::string_view kLink = "link";
inline constexpr std::string_view kUrl = "url";
inline constexpr std::array kAll{kText, kLink, kUrl};
}  // namespace notice

namespace lookup {
inline constexpr std::string_view kState = "state";
inline constexpr std::string_view kToken = "token";
inline constexpr std::string_view kTitle = "title";
inline constexpr std::string_view kChoices = "choices";
inline constexpr std::string_view kReason = "reason";
inline constexpr std::string_view kMessage = "message";
inline constexpr std::string_view kNotice = "notice";
}  // namespace lookup

}  // namespace jvr_ipc::api::keys
