#include "qorcontent/views/content_panels.h"

// The record panel's forms. A form that is not part of this build takes no
// record, so every record shows its field table and every file its facts.

namespace videotools::gui {

bool RecordPanel::soundForm(const content::RecordRef&) {
    return false;
}
bool RecordPanel::characterForm(const content::RecordRef&) {
    return false;
}
bool RecordPanel::textFileForm(const content::RecordRef&) {
    return false;
}
bool RecordPanel::fontPaletteForm(const content::RecordRef&) {
    return false;
}
bool RecordPanel::modForm(const content::RecordRef&) {
    return false;
}
bool RecordPanel::tableForm(const content::RecordRef&) {
    return false;
}
bool RecordPanel::thingForm(const content::RecordRef&) {
    return false;
}
bool RecordPanel::stringForm(const content::RecordRef&) {
    return false;
}
std::string RecordPanel::recordText(const content::RecordRef&) {
    return {};
}

} // namespace videotools::gui
