// The program's own fixed texts: the window's names, the setup dialog's captions and the
// lines and boxes by which it reports failures. Users, scripts and the tests read them as
// they are, so each is written once, here, and kept exact (spaces included). Header only:
// every layer may include it.
#pragma once

// The window.
constexpr const char* WindowTitle = "3D!Vanqz";
constexpr const char* WindowClassName = "Tlvq!wndwsstm";  // X11 WM_CLASS

// The setup dialog.
constexpr const char* SetupDialogCaption = "  vantrelline...    ";
constexpr const char* SetupResolutionLabel = "Resolution";
constexpr const char* SetupFullScreenText = "Fullscreen";
constexpr const char* SetupStartText = "Start";
constexpr const char* SetupExitText = "Exit";
// The box when the dialog cannot be shown.
constexpr const char* SetupFailureCaption = "Jajaj!...";
constexpr const char* SetupFailureText = "Failed: CreateDialog().";

// The display's set-up: the box's caption, and its text naming the step that failed.
constexpr const char* DisplayErrorCaption = "Error ...";
constexpr const char* FailRegisterClass = "Fail: RegisterClass().";
constexpr const char* FailChoosePixelFormat = "Fail: ChoosePixelFormat.";
constexpr const char* FailCreateWindow = "Fail: CreateWindowEx().";
constexpr const char* FailSetPixelFormat = "Fail: SetPixelFormat.";
constexpr const char* FailCreateContext = "Fail: wglCreateContext.";
constexpr const char* FailMakeCurrent = "Fail: wglMakeCurrent.";

// Sound that cannot start: the line "BASS init error ( N )" on standard output, N the code.
constexpr const char* SoundInitErrorFormat = "BASS init error ( %d )\n";

// A picture that cannot be loaded: the box for a missing file (its text is the prefix and
// the file's name), then the line on standard output for every failed load.
constexpr const char* TextureErrorCaption = "Texture Loader Error Message";
constexpr const char* FileNotFoundPrefix = "File not found : ";
constexpr const char* PictureFailedLine = " ERROR \n";

// A scene file that cannot be read or written: "Runtime error N" on standard output, N the
// exit code.
constexpr const char* RuntimeErrorFormat = "Runtime error %d\n";

// A scene drawn without a camera track.
constexpr const char* RenderingErrorCaption = "Rendering error";
constexpr const char* NoCameraTrackText = "Scene not renderable without camera animation target and position track";
