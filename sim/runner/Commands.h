#pragma once

#include <runner/Command.h>

// The commands' functions, one file a group; the command table names them.
namespace sim {

// DeviceCommands.cpp: the device itself.
Answer deviceCommand(CommandContext& context);
Answer bootCommand(CommandContext& context);
Answer respringCommand(CommandContext& context);
Answer crashCommand(CommandContext& context);
Answer lockCommand(CommandContext& context);
Answer orientCommand(CommandContext& context);
Answer waitCommand(CommandContext& context);
Answer notifyCommand(CommandContext& context);

// SpringBoardCommands.cpp: what SpringBoard is given.
Answer activatorCommand(CommandContext& context);
Answer brightnessCommand(CommandContext& context);
Answer touchCommand(CommandContext& context);
Answer switchCommand(CommandContext& context);
Answer frontCommand(CommandContext& context);

// StorageCommands.cpp: files under the root.
Answer defaultsCommand(CommandContext& context);
Answer plistCommand(CommandContext& context);
Answer fileCommand(CommandContext& context);

// SettingsCommands.cpp: the Settings application.
Answer settingsCommand(CommandContext& context);
Answer sheetCommand(CommandContext& context);

// StateCommands.cpp: what the device shows, and the script's own commands.
Answer stateCommand(CommandContext& context);
Answer expectCommand(CommandContext& context);
Answer traceCommand(CommandContext& context);
Answer logCommand(CommandContext& context);
Answer sayCommand(CommandContext& context);
Answer helpCommand(CommandContext& context);

} // namespace sim
