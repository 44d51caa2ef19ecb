// Writes public/LICENSE.pdf: the terms of use as a plain three-page A4 text document.
// Run with `node scripts/license-pdf.mjs` after editing the text below.
import { writeFileSync } from 'node:fs';

const pages = [
  [
    'Quelvari Studio - General Terms and Conditions of Use',
    '',
    '1. Scope',
    'These terms govern the use of the Quelvari Studio authoring software (the "Software")',
    'and of the haptic patterns, libraries and documents supplied with it. By installing or',
    'using the Software you accept these terms. If you do not accept them, do not install',
    'or use the Software.',
    '',
    '2. Licence',
    'You are granted a non-exclusive, non-transferable licence to install and use the',
    'Software on devices that you own or control, for the purpose of designing, editing and',
    'playing haptic patterns on compatible Orvantis devices.',
    '',
    '3. Restrictions',
    'You may not sell, rent, lease or sublicense the Software; remove or alter any notice of',
    'ownership; or use the Software in violation of applicable law.',
  ],
  [
    '4. Your content',
    'Patterns you create with the Software belong to you. You are responsible for the',
    'content you create, store and share, and for keeping copies of your files.',
    '',
    '5. Accounts',
    'Some functions require an account. Keep your sign-in details confidential and tell us',
    'at once of any use of your account that you did not allow.',
    '',
    '6. Updates',
    'The Software may offer updates. Updates are covered by these terms unless they come',
    'with terms of their own.',
    '',
    '7. Devices and safety',
    'Use haptic devices only as their manuals describe. Stop using a device at once if you',
    'feel discomfort. Patterns of high intensity or long duration may not suit every user.',
  ],
  [
    '8. Warranty',
    'The Software is provided "as is", without warranty of any kind, to the extent that the',
    'law allows.',
    '',
    '9. Liability',
    'To the extent that the law allows, the publisher is not liable for indirect or',
    'consequential damage, loss of data or loss of profit arising from the use of the',
    'Software.',
    '',
    '10. Termination',
    'This licence ends if you breach these terms. On termination you must stop using the',
    'Software and delete all copies of it.',
    '',
    '11. General',
    'If a provision of these terms is held invalid, the others remain in force.',
  ],
];

const escape = (line) => line.replace(/[\\()]/g, (c) => `\\${c}`);
const content = (lines) =>
  ['BT', '/F1 11 Tf', '14 TL', '60 780 Td', ...lines.map((l, i) => `${i ? 'T* ' : ''}(${escape(l)}) Tj`), 'ET'].join('\n');

const objects = [];
const add = (body) => objects.push(body) && objects.length;
const catalog = add('');
const tree = add('');
const font = add('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>');
const kids = pages.map((lines) => {
  const text = content(lines);
  const stream = add(`<< /Length ${Buffer.byteLength(text)} >>\nstream\n${text}\nendstream`);
  return add(
    `<< /Type /Page /Parent ${tree} 0 R /MediaBox [0 0 595 842] ` +
      `/Resources << /Font << /F1 ${font} 0 R >> >> /Contents ${stream} 0 R >>`,
  );
});
objects[catalog - 1] = `<< /Type /Catalog /Pages ${tree} 0 R >>`;
objects[tree - 1] = `<< /Type /Pages /Kids [${kids.map((k) => `${k} 0 R`).join(' ')}] /Count ${kids.length} >>`;

let pdf = '%PDF-1.4\n';
const offsets = objects.map((body, i) => {
  const at = Buffer.byteLength(pdf);
  pdf += `${i + 1} 0 obj\n${body}\nendobj\n`;
  return at;
});
const xref = Buffer.byteLength(pdf);
pdf += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
pdf += offsets.map((o) => `${String(o).padStart(10, '0')} 00000 n \n`).join('');
pdf += `trailer\n<< /Size ${objects.length + 1} /Root ${catalog} 0 R >>\nstartxref\n${xref}\n%%EOF\n`;

writeFileSync(new URL('../public/LICENSE.pdf', import.meta.url), pdf, 'latin1');
