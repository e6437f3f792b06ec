// The groups that hold windows' records are made and released where every window is known.
#include "skerrydownloadmanager/app/frames.hpp"
#include "skerrydownloadmanager/app/held.hpp"
#include "skerrydownloadmanager/app/list.hpp"
#include "skerrydownloadmanager/app/windows.hpp"
#include "skerrydownloadmanager/batch/batch.hpp"
#include "skerrydownloadmanager/checksum/checksum.hpp"
#include "skerrydownloadmanager/dialogs/add_url.hpp"
#include "skerrydownloadmanager/dialogs/category_dialog.hpp"
#include "skerrydownloadmanager/dialogs/complete.hpp"
#include "skerrydownloadmanager/dialogs/delete_questions.hpp"
#include "skerrydownloadmanager/dialogs/existing_files.hpp"
#include "skerrydownloadmanager/dialogs/file_info.hpp"
#include "skerrydownloadmanager/dialogs/queue_pick.hpp"
#include "skerrydownloadmanager/dialogs/speed_settings.hpp"
#include "skerrydownloadmanager/dialogs/turn_off.hpp"
#include "skerrydownloadmanager/extension/page.hpp"
#include "skerrydownloadmanager/find/dialog.hpp"
#include "skerrydownloadmanager/find/find.hpp"
#include "skerrydownloadmanager/gallerydlg/dialog.hpp"
#include "skerrydownloadmanager/grabber/grabber.hpp"
#include "skerrydownloadmanager/help/help.hpp"
#include "skerrydownloadmanager/help/windows.hpp"
#include "skerrydownloadmanager/helpers/offer.hpp"
#include "skerrydownloadmanager/langpick/picker.hpp"
#include "skerrydownloadmanager/options/options.hpp"
#include "skerrydownloadmanager/progress/progress.hpp"
#include "skerrydownloadmanager/properties/properties.hpp"
#include "skerrydownloadmanager/rssdlg/window.hpp"
#include "skerrydownloadmanager/scheduler/scheduler.hpp"
#include "skerrydownloadmanager/torrentdlg/add_trackers.hpp"
#include "skerrydownloadmanager/torrentdlg/dialog.hpp"
#include "skerrydownloadmanager/torrentdlg/settings.hpp"
#include "skerrydownloadmanager/torrentfiles/torrent_files.hpp"
#include "skerrydownloadmanager/videodlg/dialog.hpp"
#include "skerrydownloadmanager/videolookup/lookups.hpp"

namespace skerrydownloadmanager::app {

// Defaulted here and not in the class, because releasing an object through std::unique_ptr needs
// its complete type, and the includes above supply it. The constructor needs this as well, since
// it must be able to destroy members already built if a later one throws.
List::List() = default;
List::~List() = default;

// The same rule holds for this group: a new member held by pointer needs the header of its type
// included here.
Frames::Frames() = default;
Frames::~Frames() = default;

// The lookups are made together with the group, so they exist before the first video window is
// asked for. The dialogs that show_named opens are instead created when they are wanted.
Windows::Windows() : video_lookups(std::make_unique<videolookup::Lookups>()) {}
// Members are released in the reverse of the order in which the class declares them.
Windows::~Windows() = default;

}  // namespace skerrydownloadmanager::app
