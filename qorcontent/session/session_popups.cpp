// The "Problem" popup and the Yes/No question, drawn each frame.
#include "qorcontent/session/session.h"

#include <imgui.h>

namespace videotools::gui {

void Session::drawPopups() {
    if (pack)
        stampDialog();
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
