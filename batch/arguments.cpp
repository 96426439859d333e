#include "batch/arguments.h"

#include <charconv>

#include "core/session/user_interface.h"

namespace corvantis {
namespace {

TParsedArguments Error(std::string text) { return {std::nullopt, std::move(text)}; }

std::optional<int> JobCount(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxJobs)
        return std::nullopt;
    return value;
}

std::optional<TBackdrop> Backdrop(const std::string& text) {
    if (text == "blue" || text == "蓝" || text == "蓝色") return TBackdrop::Blue;
    if (text == "red" || text == "红" || text == "红色") return TBackdrop::Red;
    if (text == "white" || text == "白" || text == "白色") return TBackdrop::White;
    return std::nullopt;
}

}  // namespace

TParsedArguments ParseArguments(const std::vector<std::string>& arguments) {
    TBatchArguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            if (a.empty()) return Error("参数不能是空的文件名");
            parsed.inputs.push_back(PathFromUtf8(a));
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        // The value of --name VALUE or --name=VALUE.
        auto value = [&](const std::string& name) -> std::optional<std::string> {
            if (a.rfind(name + "=", 0) == 0) return a.substr(name.size() + 1);
            if (a == name && i + 1 < arguments.size()) return arguments[++i];
            return std::nullopt;
        };
        if (a == "--help" || a == "-h") {
            parsed.help = true;
        } else if (a == "--recursive" || a == "-r") {
            parsed.recursive = true;
        } else if (a == "--overwrite") {
            parsed.overwrite = true;
        } else if (a == "--quiet" || a == "-q") {
            parsed.quiet = true;
        } else if (a == "--out" || a.rfind("--out=", 0) == 0 || a == "-o") {
            const auto folder = a == "-o" ? value("-o") : value("--out");
            if (!folder || folder->empty()) return Error("--out 后面要写输出文件夹");
            parsed.out = PathFromUtf8(*folder);
        } else if (a == "--jobs" || a.rfind("--jobs=", 0) == 0 || a == "-j") {
            const auto count = a == "-j" ? value("-j") : value("--jobs");
            const auto jobs = count ? JobCount(*count) : std::nullopt;
            if (!jobs)
                return Error("--jobs 后面要写同时处理的照片数，1 到 " + std::to_string(kMaxJobs) +
                             " 之间的整数");
            parsed.jobs = *jobs;
        } else if (a == "--background" || a.rfind("--background=", 0) == 0) {
            const auto colour = value("--background");
            const auto backdrop = colour ? Backdrop(*colour) : std::nullopt;
            if (!backdrop)
                return Error("--background 后面要写背景颜色：blue、red 或 white（蓝、红、白）");
            parsed.background = *backdrop;
        } else {
            return Error("不认识的选项：" + a);
        }
    }
    if (!parsed.help && parsed.inputs.empty()) return Error("请给出要处理的照片或文件夹");
    return {parsed, {}};
}

std::string UsageText() {
    return "用法：corvantis-batch [--out 输出文件夹] [--jobs N] [--recursive] [--overwrite] "
           "[--background 颜色] [--quiet] 照片或文件夹...\n"
           "\n"
           "把每张照片像在窗口中一样读取、自动对齐、裁剪并检查，合格的保存为可上传的报名照"
           "（200×280，不超过30720字节，带九位校验码），\n"
           "文件名为 <原名>_报名照.jpg；并写出报告：报告.html（带缩略图）和 报告.csv。\n"
           "\n"
           "  --out 文件夹   报名照和报告放在这里（默认：第一个输入旁边的“报名照”文件夹）\n"
           "  --jobs N       同时处理 N 张照片（默认：每个处理器核心一张，在 Windows 上最多 6 张）\n"
           "  --recursive    文件夹里的子文件夹也处理\n"
           "  --overwrite    覆盖已有的输出文件（默认跳过这些照片）\n"
           "  --background 颜色  把每张照片的背景换成 blue、red 或 "
           "white（蓝、红、白），再自动对齐；\n"
           "                 换不了背景的照片按原背景检查\n"
           "  --quiet        不显示进度\n"
           "  --help         显示本说明\n"
           "\n"
           "文件夹中取 .jpg 和 .jpeg 文件（名字以 _报名照.jpg 结尾的是结果，不再处理）。\n"
           "按 Ctrl+C 停止：处理中的照片做完后写出已完成部分的报告。\n"
           "退出状态：0 全部保存；1 有照片需要处理（不合格、跳过、保存失败或中断）；"
           "2 什么也没能做（参数错误、输出文件夹不能写入等）。\n";
}

}  // namespace corvantis
