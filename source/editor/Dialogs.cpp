/*
 * Fills a Dialogs with functions that open JUCE's own windows and hand the player's answer to a
 * callback. The file dialogs and the folder opener share one Open, which the shared_ptr in those
 * functions keeps alive after native has returned. The message boxes and the name window instead
 * hold a SafePointer to the owner, which reads as null once the owner is gone.
 */
#include "editor/Dialogs.h"

#include "editor/FolderOpener.h"

namespace kedit
{
namespace
{
// What the real dialogs keep alive while they are open: the file chooser until the next one replaces it
// (it answers later), and the folder opener while it watches its browser start.
struct Open
{
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<FolderOpener> opener;
};

void launch (std::shared_ptr<Open> open, const juce::String& title, const juce::File& start, int mode,
             Dialogs::FileAnswer answer)
{
    // launchAsync returns before the player has answered, so the chooser has to be kept here.
    // Assigning a new one destroys the one before, which leaves at most one file dialog for each
    // Open.
    open->chooser = std::make_unique<juce::FileChooser> (title, start, "*.oapreset");
    // On cancel getResult gives an empty File, and that is passed on as the answer.
    open->chooser->launchAsync (mode | juce::FileBrowserComponent::canSelectFiles,
                                [answer = std::move (answer)] (const juce::FileChooser& fc) { answer (fc.getResult()); });
}
} // namespace

Dialogs Dialogs::native (juce::Component& owner)
{
    auto open = std::make_shared<Open>();
    juce::Component::SafePointer<juce::Component> over (&owner);
    Dialogs d;
    d.tell = [over] (const juce::String& title, const juce::String& message) {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, message, "OK", over.getComponent());
    };
    d.confirm = [over] (const juce::String& title, const juce::String& question, const juce::String& action,
                        Answer answer) {
        // The box reports 1 for the action's button and 0 for Cancel.
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, question, action, "Cancel",
                                            over.getComponent(),
                                            juce::ModalCallbackFunction::create (
                                                [answer = std::move (answer)] (int result) { answer (result != 0); }));
    };
    d.askName = [over] (const juce::String& title, const juce::String& prompt, const juce::String& initial,
                        const juce::String& action, NameAnswer answer) {
        auto* window = new juce::AlertWindow (title, prompt, juce::MessageBoxIconType::NoIcon, over.getComponent());
        window->addTextEditor ("name", initial);
        window->addButton (action, 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        // The window is deleted after its answer has been read.
        window->enterModalState (true,
                                 juce::ModalCallbackFunction::create ([window, answer = std::move (answer)] (int result) {
                                     // Cancel has the value 0 and gives nullopt. An empty field
                                     // confirmed with the action's button still arrives as an
                                     // empty string, so the receiver has to check for it.
                                     answer (result != 0 ? std::optional<juce::String> (window->getTextEditorContents ("name"))
                                                         : std::nullopt);
                                 }),
                                 true);
    };
    d.chooseSaveFile = [open] (const juce::String& title, const juce::File& initial, FileAnswer answer) {
        launch (open, title, initial, juce::FileBrowserComponent::saveMode, std::move (answer));
    };
    d.chooseLoadFile = [open] (const juce::String& title, const juce::File& folder, FileAnswer answer) {
        launch (open, title, folder, juce::FileBrowserComponent::openMode, std::move (answer));
    };
    d.showFolder = [open] (const juce::File& folder, std::function<void()> failed) {
        // Destroys the previous opener and with it its timer, so a failure of the earlier folder
        // is no longer reported.
        open->opener = std::make_unique<FolderOpener> (folder, std::move (failed));
    };
    return d;
}
} // namespace kedit
