#include <algorithm>

#include "jvr_platform/process.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::settings {

const std::string_view kDefaultAutoTypes =
    "00* 3DM 3DS 3GP 3MF 7Z AAB AAC ABC ACE AFDESIGN AFPHOTO AI AIF AIFF APE APK APKM APKS"
    " APPIMAGE APPX APPXBUNDLE ARJ ARROW ARW ASF AU AVI AVRO AZW AZW3 BAK BAM BIN BLEND BZ"
    " BZ2 C4D CAB CAF CBR CBZ CCD CHD CKPT CPIO CR2 CR3 CRAM CSO DAE DAT DCM DDS DEB DFF DIVX"
    " DJVU DMG DNG DOC DOCX DSF DWG DXF EPS EPUB EXE EXR F3D F4V FASTA FASTQ FB2 FBX FEATHER"
    " FIG FITS FLAC FLATPAK FQ GCODE GCZ GEM GGML GGUF GLB GLTF GPKG GRIB GRIB2 GZ GZIP H5"
    " HDF5 HDR IGES IGS IMG INDD IPA ISO ISZ JAR JOBLIB JSONL KERAS KRA LAS LAZ LLAMAFILE LWO"
    " LZ LZ4 LZH LZMA M2T M2TS M2V M4A M4B M4V MA MAT MAX MB MBTILES MDF MDS MID MIDI MKA MKV"
    " MLMODEL MOBI MOV MP3 MP4 MPA MPE MPEG MPG MSI MSIX MSIXBUNDLE MSP MSU MTS MXF NC NDJSON"
    " NEF NEMO NII NPY NPZ NRG NSP NSZ NUPKG OBJ ODP ODS ODT OGG OGM OGV ONNX OPUS ORC ORF"
    " OTF OVA OVF PAK PARQUET PB PBF PDF PICKLE PK3 PK4 PKG PKL PLJ PLY POTX PPS PPSX PPT"
    " PPTX PSB PSD PT PTH QCOW QCOW2 QT R0* R1* R2* R3* R4* R5* R6* R7* R8* R9* RA RAF RAR"
    " RDS RM RMVB RPM RTF RUN RVZ RW2 SAFETENSORS SEA SF2 SFZ SHP SIT SITX SKETCH SKP SLDASM"
    " SLDPRT SNAP SQLITE SQLITE3 STEP STL STP TAR TBZ TBZ2 TFLITE TGA TGZ TIF TIFF TLZ"
    " TORRENT TTA TTC TTF TXZ TZST UNITYPACKAGE USD USDA USDC USDZ VDB VDI VHD VHDX VMDK VOB"
    " VPK VSIX WAV WBFS WEBM WHL WIM WMA WMV WRL WTV WUA WV X3D XAPK XCF XCI XLS XLSB XLSM"
    " XLSX XZ Z Z0* ZIP ZIPX ZPR ZST ZTL";

// The update service's hosts, then sign-in and programming-interface hosts whose answers are
// pages and data rather than files to keep.
const std::string_view kDefaultExcludedSites =
    "*.update.microsoft.com download.windowsupdate.com *.download.windowsupdate.com "
    "accounts.google.com mail.google.com *.googleapis.com";

const std::array<std::string_view, 12> kDefaultBrowsers = {
    "Apple Safari",      "Brave Browser", "Floorp",         "Google Chrome",
    "Internet Explorer", "LibreWolf",     "Microsoft Edge", "Microsoft Edge Legacy",
    "Mozilla Firefox",   "Opera",         "Waterfox",       "Zen Browser",
};

std::vector<std::pair<std::string, bool>> Settings::default_browsers() {
  std::vector<std::pair<std::string, bool>> out;
  for (auto name : kDefaultBrowsers)
    out.emplace_back(std::string(name), true);
  return out;
}

Settings Settings::defaults() {
  Settings s;
  s.regional = regional::system();
  s.regional.custom = false;
  s.torrent_incoming = jvr_platform::elevated();
  s.torrent_upnp = s.torrent_incoming;
  return s;
}

void add_missing_browsers(Settings& settings) {
  for (auto name : kDefaultBrowsers) {
    auto same = [&](const auto& row) { return row.first == name; };
    if (std::ranges::none_of(settings.browsers, same)) settings.browsers.emplace_back(name, true);
  }
}

}  // namespace skerrydownloadmanager::settings
