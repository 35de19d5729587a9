// The preview: device, a printer that only draws: for a till developer who tests against the app
// without a printer. Its jobs' pictures are on the printer's Receipts page.
#pragma once

void AddPreviewScheme();
