#pragma once
// Site lists and file-type lists of the browser integration, shared by the GUI program and the
// native-messaging host.

#include <string>
#include <string_view>

namespace jvr_browser::capture {

// The types taken over from the browser unless the user edits the list (also the settings'
// default); an entry ending in "*" covers every type that begins with the text before it.
inline constexpr std::string_view DEFAULT_TYPES =
    "00* 3DM 3DS 3GP 3MF 7Z AAB AAC ABC ACE AFDESIGN AFPHOTO AI AIF AIFF APE APK APKM APKS "
    "APPIMAGE APPX APPXBUNDLE ARJ ARROW ARW ASF AU AVI AVRO AZW AZW3 BAK BAM BIN BLEND BZ "
    "BZ2 C4D CAB CAF CBR CBZ CCD CHD CKPT CPIO CR2 CR3 CRAM CSO DAE DAT DCM DDS DEB DFF DIVX "
    "DJVU DMG DNG DOC DOCX DSF DWG DXF EPS EPUB EXE EXR F3D F4V FASTA FASTQ FB2 FBX FEATHER "
    "FIG FITS FLAC FLATPAK FQ GCODE GCZ GEM GGML GGUF GLB GLTF GPKG GRIB GRIB2 GZ GZIP H5 "
    "HDF5 HDR IGES IGS IMG INDD IPA ISO ISZ JAR JOBLIB JSONL KERAS KRA LAS LAZ LLAMAFILE LWO "
    "LZ LZ4 LZH LZMA M2T M2TS M2V M4A M4B M4V MA MAT MAX MB MBTILES MDF MDS MID MIDI MKA MKV "
    "MLMODEL MOBI MOV MP3 MP4 MPA MPE MPEG MPG MSI MSIX MSIXBUNDLE MSP MSU MTS MXF NC NDJSON "
    "NEF NEMO NII NPY NPZ NRG NSP NSZ NUPKG OBJ ODP ODS ODT OGG OGM OGV ONNX OPUS ORC ORF "
    "OTF OVA OVF PAK PARQUET PB PBF PDF PICKLE PK3 PK4 PKG PKL PLJ PLY POTX PPS PPSX PPT "
    "PPTX PSB PSD PT PTH QCOW QCOW2 QT R0* R1* R2* R3* R4* R5* R6* R7* R8* R9* RA RAF RAR "
    "RDS RM RMVB RPM RTF RUN RVZ RW2 SAFETENSORS SEA SF2 SFZ SHP SIT SITX SKETCH SKP SLDASM "
    "SLDPRT SNAP SQLITE SQLITE3 STEP STL STP TAR TBZ TBZ2 TFLITE TGA TGZ TIF TIFF TLZ "
    "TORRENT TTA TTC TTF TXZ TZST UNITYPACKAGE USD USDA USDC USDZ VDB VDI VHD VHDX VMDK VOB "
    "VPK VSIX WAV WBFS WEBM WHL WIM WMA WMV WRL WTV WUA WV X3D XAPK XCF XCI XLS XLSB XLSM "
    "XLSX XZ Z Z0* ZIP ZIPX ZPR ZST ZTL";

// The default types the clipboard watcher takes; every one is also in DEFAULT_TYPES.
inline constexpr std::string_view CLIPBOARD_TYPES =
    "3GP 7Z AAC ACE AIF APK APPIMAGE APPX APPXBUNDLE ARJ ASF AVI BIN BZ2 CAB DEB DMG EXE "
    "FLAC GZ GZIP IMG ISO JAR LZH M4A M4V MKV MOV MP3 MP4 MPA MPE MPEG MPG MSI MSIX MSU OGG "
    "OGV OPUS PDF PKG PLJ PPS PPT QT R0* R1* RA RAR RM RMVB RPM SEA SIT SITX TAR TGZ TIF "
    "TIFF TORRENT TXZ WAV WEBM WMA WMV XZ Z ZIP ZST";

// Sites whose downloads are left to the browser unless the user edits the list: the operating
// system's update hosts, a certificate vendor's seal host and two others.
inline constexpr std::string_view DEFAULT_EXCLUDED_SITES =
    "*.update.microsoft.com download.windowsupdate.com *.download.windowsupdate.com "
    "seal.godaddy.com ecom.cimetrics.com *.voice2page.com";

// Site lists: entries separated by white space, each a host (a scheme and "://" before it and a
// path after it are ignored) or "*." and a domain, which also covers the domain itself.

// `host` must already be in lower case; the entry's case does not matter.
bool host_matches(std::string_view host, std::string_view entry);

// The list without the plain entries matching the host; wildcard entries stay.
std::string remove_site(std::string_view list, std::string_view host);

// The list without the entries equal to the site, ignoring ASCII case.
std::string unlist_site(std::string_view list, std::string_view site);

// The list with the site (lower-cased) appended, unchanged when the site is empty, holds
// anything but letters, digits and "-.:[]_", or is already covered by an entry.
std::string add_site(std::string_view list, std::string_view site);

// Whether the type of the file name (the text after its last ".") is in the type list,
// ignoring ASCII case. A name without "." has no type.
bool type_listed(std::string_view list, std::string_view name);

// Whether the clipboard watcher takes an address with this file name. A lone "*" in the user's
// list does not count, and a default type outside CLIPBOARD_TYPES is never taken.
bool clipboard_type(std::string_view list, std::string_view name);

}  // namespace jvr_browser::capture
