// Receipts from the POS client libraries (npm escpos 2.5.2, node-thermal-printer 4.6.1), written to
// out/ as the bytes they send, and each as a client not allowed the drawer receives it. Run with
// the libraries installed beside it (npm install escpos@2.5.2 node-thermal-printer@4.6.1 pngjs);
// Brother and Daruma are left out of the fixtures: their command sets are not ESC/POS.
const fs = require('fs');
const { PNG } = require('pngjs');
const out = (name, bytes) => fs.writeFileSync(`out/${name}.bin`, Buffer.from(bytes));
// What a client not allowed the drawer gets: the bytes without the commands at `cuts`
// ([offset, length] pairs, as the printer reads them).
const withoutCommands = (bytes, cuts) => {
  let kept = Buffer.from(bytes);
  for (const [at, length] of [...cuts].sort((a, b) => b[0] - a[0]))
    kept = Buffer.concat([kept.subarray(0, at), kept.subarray(at + length)]);
  return kept;
};

// A 64x32 logo with a frame and a diagonal.
const png = new PNG({ width: 64, height: 32 });
for (let y = 0; y < 32; y++) for (let x = 0; x < 64; x++) {
  const ink = x < 2 || y < 2 || x > 61 || y > 29 || Math.abs(x - 2 * y) < 2;
  const i = (y * 64 + x) * 4;
  png.data[i] = png.data[i + 1] = png.data[i + 2] = ink ? 0 : 255; png.data[i + 3] = 255;
}
fs.writeFileSync('logo.png', PNG.sync.write(png));

async function thermal() {
  const { ThermalPrinter, PrinterTypes, CharacterSet } = require('node-thermal-printer');
  for (const type of ['EPSON', 'TANCA', 'DARUMA', 'BROTHER', 'CUSTOM']) {
    const p = new ThermalPrinter({ type: PrinterTypes[type], interface: 'tcp://127.0.0.1:9',
                                   characterSet: type === 'EPSON' ? CharacterSet.PC858_EURO : undefined, width: 48 });
    const steps = [
      () => p.alignCenter(), () => p.setTextDoubleHeight(), () => p.bold(true),
      () => p.println('CAFE VORN'), () => p.bold(false), () => p.setTextNormal(),
      () => p.printImage('logo.png'), () => p.alignLeft(), () => p.underline(true),
      () => p.println('Underlined'), () => p.underline(false), () => p.underlineThick(true),
      () => p.println('Thick'), () => p.underlineThick(false), () => p.invert(true),
      () => p.println('Inverted'), () => p.invert(false), () => p.upsideDown(true),
      () => p.println('Upside'), () => p.upsideDown(false), () => p.setTypeFontB(),
      () => p.println('Font B'), () => p.setTypeFontA(), () => p.setTextQuadArea(),
      () => p.println('Big'), () => p.setTextSize(2, 2), () => p.println('Sized'),
      () => p.setTextNormal(), () => p.setLineSpacing(40), () => p.leftRight('Coffee', '3.00 EUR'),
      () => p.resetLineSpacing(),
      () => p.tableCustom([{ text: 'Tea', align: 'LEFT', width: 0.5 }, { text: '2.50', align: 'RIGHT', width: 0.5 }]),
      () => p.drawLine(), () => p.printVerticalTab(), () => p.printQR('https://example.com/r/42'),
      () => p.printBarcode('4006381333931'), () => p.code128('ORDER-42'), () => p.pdf417('ORDER 42'),
      () => p.maxiCode('ORDER 42'), () => p.println('Danke'),
      () => { drawer = p.getBuffer().length; p.openCashDrawer(); },
      () => { beep = p.getBuffer().length; p.beep(); beeped = p.getBuffer().length > beep; },
      () => p.cut(), () => p.partialCut(),
    ];
    let drawer = -1, beep = -1, beeped = false;
    for (const step of steps) { try { await step(); } catch (e) { } }
    const name = `node-thermal-printer-${type.toLowerCase()}`;
    out(name, p.getBuffer());
    out(name + '.guest', withoutCommands(p.getBuffer(), [[drawer, 5], ...(beeped ? [[beep, 4]] : [])]));
  }
}

const chunksLength = (p) => p.buffer.size;

function escpos() {
  const escpos = require('escpos');
  return new Promise((resolve) => {
    const chunks = [];
    const adapter = { open(cb) { cb && cb(); }, write(data, cb) { chunks.push(Buffer.from(data)); cb && cb(); },
                      close(cb) { cb && cb(); } };
    escpos.Image.load('logo.png', (image) => {
      const p = new escpos.Printer(adapter, { encoding: 'cp858' });
      (async () => {
        p.hardware('init'); p.hardware('select'); p.font('a'); p.align('ct'); p.style('bu');
        p.size(1, 1); p.text('CAFE VORN'); p.style('normal'); p.style('i'); p.text('italic');
        p.style('normal');
        for (const density of ['s8', 'd8', 's24', 'd24']) await p.image(image, density);
        p.raster(image); p.raster(image, 'dwdh'); p.align('lt'); p.spacing(2); p.lineSpace(40);
        p.text('Kaffee 3,00 \u20ac'); p.spacing(); p.lineSpace(); p.color(1); p.text('red'); p.color(0);
        p.setReverseColors(true); p.text('rev'); p.setReverseColors(false);
        p.barcode('400638133393', 'EAN13'); p.barcode('ORDER42', 'CODE39');
        p.qrcode('https://example.com/r/42'); p.control('LF'); p.feed(2);
        const beep = chunksLength(p); p.beep(2, 1); const drawer = chunksLength(p); p.cashdraw(2);
        p.cut();
        p.flush(() => {
          const bytes = Buffer.concat(chunks);
          out('escpos', bytes);
          // its drawer kick is ESC p m alone: the printer takes the cut's first two line feeds
          out('escpos.guest', withoutCommands(bytes, [[beep, 4], [drawer, 5]]));
          resolve();
        });
      })();
    });
  });
}

thermal().then(escpos).catch((e) => { console.error(e); process.exit(1); });
