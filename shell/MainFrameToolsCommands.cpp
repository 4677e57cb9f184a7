// The commands of the tools and help menus: the maker's web pages and the updater.
#include "shell/MainFrame.h"

#include "shell/UpdaterLauncher.h"

void MainFrame::OnWebSite() { OpenWebPage(WebPage::Home); }
void MainFrame::OnOnlineHelp() { OpenWebPage(WebPage::Help); }
void MainFrame::OnFeedback() { OpenWebPage(WebPage::Forum); }
void MainFrame::OnOnlineUpdate() { StartUpdater(false); }
