#CUPS-COMMAND
AutoConfigure
Clean all
PrintSelfTestPage
ReportLevels
ReportStatus
