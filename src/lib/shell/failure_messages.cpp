/*
 * Chooses the title and detail a person reads for a failure, by its kind alone; the folder is
 * added where the person has to act on it.
 */
#include "failure_messages.hpp"

namespace vimora::shell {

namespace {

constexpr std::string_view product = "Aroven Vimora";

}  // namespace

FailureMessage message_for(const Failure& failure) {
    const auto title = [](std::string_view what) { return std::string{product} + " " + std::string{what}; };
    // There is no default label, so a compiler that checks enum switches can point out a new kind
    // that has no text yet.
    switch (failure.kind) {
        case FailureKind::start_failed:
            return {title("无法启动"), "程序未能打开窗口。请稍后重新打开。"};
        case FailureKind::profile_unusable:
            // Without the folder every save would be lost at the next start: better not to start.
            return {title("无法启动"),
                    "无法在以下文件夹中保存设置，请检查它的权限和磁盘空间，然后重新打开：\n" + failure.folder};
        case FailureKind::rules_not_compiled:
            return {title("无法启动"), "无法准备页面的安全规则，程序将关闭。请稍后重新打开。"};
        case FailureKind::page_process_gave_up:
            return {title("无法继续运行"), "页面在一分钟内多次意外停止，程序将关闭。请稍后重新打开。"};
        case FailureKind::helpers_stuck:
            return {title("无法正常关闭"),
                    "窗口关闭后，保存设置的后台进程停止了响应，已被结束。最近保存的设置可能没有保留下来，"
                    "请重新打开后检查。"};
        case FailureKind::helper_wait_failed:
            return {title("无法正常关闭"), "关闭时无法确认设置已经保存。请重新打开，检查最近的设置。"};
        case FailureKind::already_running:
            return {title("已在运行"),
                    "Aroven Vimora 已经打开（它的窗口也可能正在关闭）。请切换到已打开的窗口，或稍后再试。"};
        // Like `profile_unusable`, this text ends with the folder's path, so whoever reports
        // either kind must fill in `folder`.
        case FailureKind::profile_unwritable:
            return {title("无法保存设置"),
                    "以下文件夹已无法写入（磁盘已满或变为只读），从现在起保存的设置在关闭后不会保留。"
                    "请释放磁盘空间后重新打开：\n" +
                        failure.folder};
    }
    // Reached only by a value that matches no case above; the diagnostic then serves as the
    // detail.
    return {title("无法继续运行"), failure.diagnostic};
}

}  // namespace vimora::shell
