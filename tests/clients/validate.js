// Runs the Khronos glTF validator on every file named on the command line. Prints each
// file's counts and every message; the exit status is 1 when any file has an error or a
// warning (infos and hints are shown, not counted), 2 when the validator cannot be loaded.
'use strict';
const fs = require('fs');
const path = require('path');

let validator;
try {
    validator = require('gltf-validator');
} catch (e) {
    console.error('gltf-validator fehlt: ' + e.message);
    process.exit(2);
}

async function validate(file) {
    const data = new Uint8Array(fs.readFileSync(file));
    const report = await validator.validateBytes(data, {
        uri: path.basename(file),
        maxIssues: 0,
        externalResourceFunction: (uri) =>
            new Promise((resolve, reject) => {
                fs.readFile(path.join(path.dirname(file), decodeURIComponent(uri)), (err, bytes) =>
                    err ? reject(err.toString()) : resolve(new Uint8Array(bytes)));
            }),
    });
    const i = report.issues;
    console.log(`${file}: ${i.numErrors} errors, ${i.numWarnings} warnings, ${i.numInfos} infos, ` +
                `${i.numHints} hints; validator ${report.validatorVersion}`);
    for (const m of i.messages)
        console.log(`  [${['error', 'warning', 'info', 'hint'][m.severity]}] ${m.code} ${m.pointer || ''}: ${m.message}`);
    return i.numErrors + i.numWarnings;
}

(async () => {
    let bad = 0;
    for (const file of process.argv.slice(2))
        bad += await validate(file);
    process.exit(bad === 0 ? 0 : 1);
})().catch((e) => {
    console.error(String(e));
    process.exit(1);
});
