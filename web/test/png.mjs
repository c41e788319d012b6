// Decodes an 8-bit RGB or RGBA PNG, or an indexed one of 1 to 8 bits a pixel (not interlaced),
// into RGBA pixels, so that the test can compare pictures by their pixels, never by their file
// bytes.
//
//   const { width, height, rgba } = decodePng(readFileSync('demo.png'));
import { inflateSync } from 'node:zlib';

export function decodePng(file) {
  const signature = [137, 80, 78, 71, 13, 10, 26, 10];
  if (file.length < 8 || signature.some((b, i) => file[i] !== b)) throw new Error('not a PNG');
  let pos = 8, width = 0, height = 0, colourType = -1, depth = 0, palette = null;
  const idat = [];
  while (pos + 8 <= file.length) {
    const length = file.readUInt32BE(pos);
    const type = file.toString('latin1', pos + 4, pos + 8);
    const data = file.subarray(pos + 8, pos + 8 + length);
    pos += 12 + length;
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      const interlace = data[12];
      depth = data[8];
      colourType = data[9];
      const direct = (colourType === 2 || colourType === 6) && depth === 8;
      const indexed = colourType === 3 && [1, 2, 4, 8].includes(depth);
      if (!(direct || indexed) || interlace !== 0)
        throw new Error(`unsupported PNG: depth ${depth}, colour type ${colourType}`);
    } else if (type === 'PLTE') {
      palette = data;
    } else if (type === 'IDAT') {
      idat.push(data);
    } else if (type === 'IEND') {
      break;
    }
  }
  if (colourType === 3 && !palette) throw new Error('indexed PNG without a palette');
  // Filters work on whole bytes: an indexed pixel counts as one byte, its row as packed bits.
  const channels = colourType === 6 ? 4 : colourType === 2 ? 3 : 1;
  const stride = Math.ceil((width * channels * depth) / 8);
  const raw = inflateSync(Buffer.concat(idat));
  if (raw.length !== height * (stride + 1)) throw new Error('PNG data has the wrong size');
  const rows = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const row = rows.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? row[i - channels] : 0;
      const b = up[i];
      const c = i >= channels ? up[i - channels] : 0;
      let predictor;
      switch (filter) {
      case 0: predictor = 0; break;
      case 1: predictor = a; break;
      case 2: predictor = b; break;
      case 3: predictor = (a + b) >> 1; break;
      case 4: {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        break;
      }
      default: throw new Error(`bad PNG filter ${filter}`);
      }
      row[i] = (src[i] + predictor) & 255;
    }
  }
  const rgba = new Uint8Array(width * height * 4);
  if (colourType === 3) {
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        const bit = x * depth, byte = rows[y * stride + (bit >> 3)];
        const index = (byte >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
        const i = y * width + x;
        if (3 * index + 2 >= palette.length) throw new Error('PNG index past its palette');
        rgba.set(palette.subarray(3 * index, 3 * index + 3), 4 * i);
        rgba[4 * i + 3] = 255;
      }
    }
    return { width, height, rgba };
  }
  for (let i = 0, j = 0; i < width * height; ++i, j += channels) {
    rgba[4 * i] = rows[j];
    rgba[4 * i + 1] = rows[j + 1];
    rgba[4 * i + 2] = rows[j + 2];
    rgba[4 * i + 3] = channels === 4 ? rows[j + 3] : 255;
  }
  return { width, height, rgba };
}
