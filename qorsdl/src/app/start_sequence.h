#pragma once

// The opening of an interactive start: the maker's logo, the intro (until it
// has been seen once), the game's logo, the legal screen, then the main menu.
// Each step names the next; the movie player or the legal screen runs it.

namespace qorsdl {

class App;
struct Process;
struct LaunchOptions;

// The movie player over the game folder and the HD folder ("--hd-dir", else
// "HDVideo" beside the program), with the switches of the command line.
void makeMoviePlayer(Process& process, const LaunchOptions& options);

void startUp(App& app);
void rollIntro(App& app);
void rollQorLogo(App& app);
void showLegal(App& app);
void openMainMenu(App& app);
// --browse: the game list at once, with the menu music; with
// --ask-password it asks for the join password of the game it names.
void openGameList(App& app);
// The menus after the editor closed: the game list when the editor came
// from its edit-session row (the mark is used up), else the main menu.
void menusAfterEditor(App& app);

} // namespace qorsdl
