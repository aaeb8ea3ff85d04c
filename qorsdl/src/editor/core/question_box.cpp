// A question of the editor's own in a modal box: put up once no other box
// is open, one button per answer; Escape takes the last answer.

#include "qorsdl/src/editor/core/map_editor.h"

#include <imgui.h>

namespace qorsdl {

bool MapEditor::answerQuestion(const std::string& label) {
    if (!question)
        return false;
    for (auto& [text, action] : question->answers)
        if (text == label) {
            // The answer may put up the next question: it runs on its own copy.
            const std::function<void()> run = action;
            question.reset();
            if (run)
                run();
            return true;
        }
    return false;
}

void MapEditor::drawQuestion() {
    if (!imgui || !imgui->initialised())
        return;
    if (question && questionShown.empty() &&
        !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) {
        questionShown = question->title + "##question";
        ImGui::OpenPopup(questionShown.c_str());
        const ImGuiViewport* view = ImGui::GetMainViewport();
        ImGui::SetNextWindowPos(view->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    }
    if (!questionShown.empty()) {
        const std::string id = questionShown;
        if (!ImGui::BeginPopupModal(id.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
            questionShown.clear();
            return;
        }
        // Answered or replaced since: the box goes, a new one comes next frame.
        if (!question || question->title + "##question" != id) {
            ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
            questionShown.clear();
            return;
        }
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 34 * ImGui::GetFontSize());
        ImGui::TextWrapped("%s", question->text.c_str());
        ImGui::PopTextWrapPos();
        ImGui::Separator();
        std::optional<std::string> chosen;
        for (std::size_t i = 0; i < question->answers.size(); ++i) {
            if (i > 0)
                ImGui::SameLine();
            const std::string& label = question->answers[i].first;
            if (ImGui::Button(label.c_str(), ImVec2(9 * ImGui::GetFontSize(), 0)))
                chosen = label;
        }
        if (!chosen && !question->answers.empty() && ImGui::IsKeyPressed(ImGuiKey_Escape, false))
            chosen = question->answers.back().first;
        if (chosen) {
            ImGui::CloseCurrentPopup();
            questionShown.clear();
        }
        ImGui::EndPopup();
        if (chosen)
            answerQuestion(*chosen);
    }
}

} // namespace qorsdl
