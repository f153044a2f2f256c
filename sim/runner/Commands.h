#pragma once

#include <runner/Command.h>

// The commands' functions, one file a group; the command table names them.
namespace sim {

// DeviceCommands.cpp: the device itself.
LineResult<Answer> deviceCommand(CommandContext& context);
LineResult<Answer> bootCommand(CommandContext& context);
LineResult<Answer> respringCommand(CommandContext& context);
LineResult<Answer> crashCommand(CommandContext& context);
LineResult<Answer> lockCommand(CommandContext& context);
LineResult<Answer> orientCommand(CommandContext& context);
LineResult<Answer> waitCommand(CommandContext& context);
LineResult<Answer> notifyCommand(CommandContext& context);

// SpringBoardCommands.cpp: what SpringBoard is given.
LineResult<Answer> activatorCommand(CommandContext& context);
LineResult<Answer> brightnessCommand(CommandContext& context);
LineResult<Answer> touchCommand(CommandContext& context);
LineResult<Answer> switchCommand(CommandContext& context);
LineResult<Answer> frontCommand(CommandContext& context);

// StorageCommands.cpp: files under the root.
LineResult<Answer> defaultsCommand(CommandContext& context);
LineResult<Answer> plistCommand(CommandContext& context);
LineResult<Answer> fileCommand(CommandContext& context);

// SettingsCommands.cpp: the Settings application.
LineResult<Answer> settingsCommand(CommandContext& context);
LineResult<Answer> sheetCommand(CommandContext& context);

// StateCommands.cpp: what the device shows, and the script's own commands.
LineResult<Answer> stateCommand(CommandContext& context);
LineResult<Answer> expectCommand(CommandContext& context);
LineResult<Answer> traceCommand(CommandContext& context);
LineResult<Answer> logCommand(CommandContext& context);
LineResult<Answer> sayCommand(CommandContext& context);
LineResult<Answer> helpCommand(CommandContext& context);

} // namespace sim
