// The "Problem" popup, the Yes/No question and the path field that stands
// in for a file dialog, drawn each frame.
#include "qorcontent/session/session.h"

#include <imgui.h>

namespace videotools::gui {

namespace {

const char* pathLabel(int kind) {
    switch (kind) {
        case FileDialogs::saveFile:
            return "Save as (a file's path):";
        case FileDialogs::openFolder:
            return "The folder's path:";
        default:
            return "The file's path:";
    }
}

} // namespace

void Session::drawPathField() {
    if (pathFieldOpen) {
        ImGui::OpenPopup(kPathFieldTitle);
        pathFieldOpen = false;
    }
    if (!pathRequest || !ImGui::BeginPopupModal(kPathFieldTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 40.0f);
    ImGui::TextUnformatted((FileDialogs::kUnshownLead + pathRequest->reason).c_str());
    ImGui::TextUnformatted("Type the path here instead.");
    ImGui::PopTextWrapPos();
    ImGui::TextUnformatted(pathLabel(pathRequest->kind));
    if (ImGui::IsWindowAppearing())
        ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 36.0f);
    const bool entered =
        ImGui::InputText("##path", typedPath.data(), typedPath.size(), ImGuiInputTextFlags_EnterReturnsTrue);
    const bool ok = ImGui::Button("OK") || entered;
    ImGui::SameLine();
    const bool cancel = ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGuiKey_Escape);
    const bool answered = ok && typedPath[0] != '\0';
    if (answered || cancel) {
        if (answered)
            dialogs.answer(pathRequest->id, typedPath.data());
        pathRequest.reset();
        ImGui::CloseCurrentPopup();
        // The missing dialog has been answered here: its line would
        // otherwise stand over whatever the typed path opened.
        if (statusText.starts_with(FileDialogs::kUnshownLead))
            setStatus({});
    }
    ImGui::EndPopup();
}

void Session::drawPopups() {
    if (pack)
        stampDialog();
    drawPathField();
    if (problemOpen) {
        ImGui::OpenPopup("Problem");
        problemOpen = false;
    }
    if (ImGui::BeginPopupModal("Problem", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 40.0f);
        ImGui::TextUnformatted(problemText.c_str());
        ImGui::PopTextWrapPos();
        if (ImGui::Button("OK") || ImGui::IsKeyPressed(ImGuiKey_Enter) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter))
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }

    if (confirmOpen) {
        if (!question)
            return; // the image pack's own dialog comes with the images
        ImGui::OpenPopup(question->title.c_str());
        confirmOpen = false;
    }
    std::function<void()> action;
    if (question && ImGui::BeginPopupModal(question->title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::TextUnformatted(question->text.c_str());
        ImGui::Spacing();
        const bool yes = ImGui::Button("Yes");
        if (yes)
            action = std::move(question->action);
        ImGui::SameLine();
        const bool no = ImGui::Button("No") || ImGui::IsKeyPressed(ImGuiKey_Escape);
        if (yes || no) {
            ImGui::CloseCurrentPopup();
            question.reset();
        }
        ImGui::EndPopup();
    }
    // After the popup has closed, so that the action may ask again or fail.
    if (action)
        action();
}

} // namespace videotools::gui
