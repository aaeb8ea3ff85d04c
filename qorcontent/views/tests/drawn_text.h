#pragma once
// What a panel drew, read back through Dear ImGui's text log.
#include "qorcontent/session/tests/headless_gui.h"

#include <functional>
#include <string>

// The text the body drew on its second frame (the first settles the
// window), as Dear ImGui logs it.
inline std::string drawnText(HeadlessGui& gui, const std::function<void()>& body) {
    std::string text;
    for (int pass = 0; pass < 2; ++pass)
        gui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(700, 500));
            ImGui::Begin("Record");
            if (pass == 1)
                ImGui::LogToBuffer();
            body();
            if (pass == 1) {
                text = ImGui::GetCurrentContext()->LogBuffer.c_str(); // LogFinish empties it
                ImGui::LogFinish();
            }
            ImGui::End();
        });
    return text;
}

// The same for a body that opens its own windows: the log runs around it
// all.
inline std::string loggedText(HeadlessGui& gui, const std::function<void()>& body) {
    std::string text;
    gui.frame(body);
    gui.frame([&] {
        ImGui::LogToBuffer();
        body();
        text = ImGui::GetCurrentContext()->LogBuffer.c_str(); // LogFinish empties it
        ImGui::LogFinish();
    });
    return text;
}

inline std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}
