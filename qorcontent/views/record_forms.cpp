#include "qorcontent/views/content_panels.h"

// The record panel's forms for game files that this build has no form for
// take no record, so such files show their facts.

namespace videotools::gui {

bool RecordPanel::characterForm(const content::RecordRef&) {
    return false;
}

} // namespace videotools::gui
