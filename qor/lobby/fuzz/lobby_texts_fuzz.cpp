// The readers of game rows, game topics and chat text over arbitrary bytes.

#include "qor/lobby/chat_text.h"
#include "qor/lobby/game_topic.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::lobby;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto game = parseGameLine(text)) {
        if (game->name.size() > 15 || game->map.size() > 9 || game->channel.empty())
            std::abort();
    }
    if (auto game = decodeGameTopic(text))
        if (game->name.size() > 15)
            std::abort();
    const std::u16string decoded = decodeChatText(text);
    for (char16_t unit : decoded)
        if (unit < 0x20 || unit == 0x7F)
            std::abort();
    // Whatever text the menus send, its encoded form cannot end a line.
    std::u16string wide(size / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const std::string encoded = encodeChatText(wide);
    if (encoded.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        std::abort();
    return 0;
}
