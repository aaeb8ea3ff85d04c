#pragma once

// The opening of an interactive start: the maker's logo, the intro (until it
// has been seen once), the game's logo, the legal screen, then the main menu.
// Each step names the next; the movie player or the legal screen runs it.

namespace qorsdl {

class App;

void startUp(App& app);
void rollIntro(App& app);
void rollQorLogo(App& app);
void showLegal(App& app);
void openMainMenu(App& app);

} // namespace qorsdl
